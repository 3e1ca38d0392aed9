#!/usr/bin/python3
"""PNGs that a browser's decoder may read otherwise than the native importer,
laid byte by byte with zlib and struct, for the page's import check.

usage: awkward_png.py DIR   writes each picture of PICTURES into DIR as NAME.png
"""
import os
import struct
import sys
import zlib

W, H = 80, 60  # 4:3: the import fills the frame


def level(x, y, c):
    """A sample of 0 to 65535: ramps across and down, a different one per component."""
    return ((x * 829 + y * 1103 + c * 20011) * (c + 3)) % 65536


def alpha(x, y):
    return (x * 4001 + y * 2999) % 65536


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def samples(x, y, depth, channels):
    values = [level(x, y, c) for c in range(3)]
    if channels == 4:
        values.append(alpha(x, y))
    if depth == 8:
        return bytes(v >> 8 for v in values)
    return b"".join(struct.pack(">H", v) for v in values)


def rows(xs, ys, depth, channels):
    """Filter type 0 before each row."""
    return b"".join(b"\0" + b"".join(samples(x, y, depth, channels) for x in xs) for y in ys)


# Adam7: each pass's first column and row and its steps.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(depth=8, channels=3, interlaced=False, extra=b""):
    colour_type = {3: 2, 4: 6}[channels]
    header = struct.pack(">IIBBBBB", W, H, depth, colour_type, 0, 0, 1 if interlaced else 0)
    if interlaced:
        data = b""
        for x0, y0, dx, dy in PASSES:
            xs, ys = range(x0, W, dx), range(y0, H, dy)
            if len(xs) and len(ys):
                data += rows(xs, ys, depth, channels)
    else:
        data = rows(range(W), range(H), depth, channels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(data, 9)) +
            chunk(b"IEND", b""))


def linear_profile():
    """An ICC profile of linear RGB with the sRGB primaries: applied, it brightens every mid-tone."""
    def xyz(x, y, z):
        return b"XYZ " + b"\0" * 4 + struct.pack(">iii", *(round(v * 65536) for v in (x, y, z)))
    curve = b"curv" + b"\0" * 4 + struct.pack(">I", 1) + struct.pack(">H", 256)  # gamma 1.0
    desc_text = b"linear\0"
    # The ASCII text, then no Unicode and no ScriptCode one.
    desc = b"desc" + b"\0" * 4 + struct.pack(">I", len(desc_text)) + desc_text + b"\0" * 8 + b"\0" * 70
    tags = [(b"desc", desc), (b"wtpt", xyz(0.9642, 1.0, 0.8249)), (b"rXYZ", xyz(0.4361, 0.2225, 0.0139)),
            (b"gXYZ", xyz(0.3851, 0.7169, 0.0971)), (b"bXYZ", xyz(0.1431, 0.0606, 0.7141)),
            (b"rTRC", curve), (b"gTRC", curve), (b"bTRC", curve)]
    offset = 128 + 4 + 12 * len(tags)
    table, data = b"", b""
    for signature, body in tags:
        while (offset + len(data)) % 4:
            data += b"\0"
        table += signature + struct.pack(">II", offset + len(data), len(body))
        data += body
    size = offset + len(data)
    header = (struct.pack(">I", size) + b"\0" * 4 + struct.pack(">I", 0x02100000) + b"mntrRGB XYZ " +
              b"\0" * 12 + b"acsp" + b"\0" * 28 + struct.pack(">iii", 63190, 65536, 54061) + b"\0" * 48)
    return header + struct.pack(">I", len(tags)) + table + data


def truncated(whole, keep):
    return whole[:keep]


def pictures():
    plain = png()
    idat = plain.index(b"IDAT")
    return {
        "deep": png(depth=16),
        "deep-alpha": png(depth=16, channels=4),
        "alpha": png(channels=4),
        "gamma": png(extra=chunk(b"gAMA", struct.pack(">I", 100000))),  # gamma 1.0: a browser would brighten
        "srgb": png(extra=chunk(b"sRGB", b"\0") + chunk(b"gAMA", struct.pack(">I", 45455))),
        "icc": png(extra=chunk(b"iCCP", b"linear\0\0" + zlib.compress(linear_profile()))),
        "interlaced": png(interlaced=True),
        "interlaced-deep-alpha": png(depth=16, channels=4, interlaced=True),
        # Cut in the image data: rows are missing.
        "cut-in-pixels": truncated(plain, idat + (len(plain) - idat) // 2),
        # Cut in IEND: every pixel is there.
        "cut-at-the-end": truncated(plain, len(plain) - 6),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for name, data in pictures().items():
        with open(os.path.join(sys.argv[1], name + ".png"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
