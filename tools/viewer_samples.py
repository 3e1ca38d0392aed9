#!/usr/bin/python3
"""Makes the viewers' extra samples from the pictures in samples/:

  rocket-200x120-16colours.bmp  8-bit pixels, 16 palette entries (biClrUsed 16,
                                bfOffBits 118): the palette placements differ on it
  coffee-237x158-topdown.bmp    rows of 237 bytes padded to 240, stored top row
                                first (negative biHeight)

Run from the repository's top folder: /usr/bin/python3 tools/viewer_samples.py
"""
import struct

from PIL import Image


def bmp_bytes(width, height, palette, rows, top_down):
    """palette: (r, g, b) triples; rows: bytes per row, top row first."""
    stride = (width + 3) // 4 * 4
    stored = rows if top_down else rows[::-1]
    pixels = b"".join(row + bytes(stride - width) for row in stored)
    off_bits = 54 + 4 * len(palette)
    header = struct.pack("<2sIHHI", b"BM", off_bits + len(pixels), 0, 0, off_bits)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 8, 0,
                       len(pixels), 2835, 2835, len(palette), 0)
    quads = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette)
    return header + info + quads + pixels


def save(path, image, top_down=False):
    flat = image.getpalette()[: 3 * (max(image.getdata()) + 1)]
    palette = [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
    data = image.tobytes()
    rows = [data[y * image.width:(y + 1) * image.width] for y in range(image.height)]
    with open(path, "wb") as out:
        out.write(bmp_bytes(image.width, image.height, palette, rows, top_down))


rocket = Image.open("samples/rocket.bmp").convert("RGB").resize((200, 120), Image.LANCZOS)
save("samples/rocket-200x120-16colours.bmp", rocket.quantize(16, dither=Image.Dither.NONE))
coffee = Image.open("samples/coffee-240x160-8bit.bmp").crop((1, 1, 238, 159))
save("samples/coffee-237x158-topdown.bmp", coffee, top_down=True)
