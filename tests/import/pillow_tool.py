#!/usr/bin/python3
"""Pictures for the importer's tests, made and read back with Pillow.

usage: pillow_tool.py make KIND OUT     writes a test picture of KIND (below)
       pillow_tool.py expect KIND OUT   writes what KIND shows over black as a PPM
       pillow_tool.py decode IN OUT     writes IN as Pillow reads it, as RGB PPM
       pillow_tool.py convert IN OUT    re-encodes IN in the format of OUT's extension
       pillow_tool.py indices IN OUT    writes the palette indices of IN, a palette picture, as a PGM
"""
import sys

from PIL import Image

W, H = 37, 23  # odd sizes: nothing lines up by chance


def rgb_at(x, y):
    return ((x * 7) % 256, (y * 11) % 256, (x * y * 3 + 40) % 256)


def alpha_at(x, y):
    return (x * 13 + y * 5) % 256


def make(kind):
    """The picture, and its colours composited over black as an RGB picture."""
    if kind in ("rgb", "jpeg", "cmyk-jpeg", "interlaced"):
        im = Image.new("RGB", (W, H))
        im.putdata([rgb_at(x, y) for y in range(H) for x in range(W)])
        if kind == "cmyk-jpeg":
            im = im.convert("CMYK")
        return im, im.convert("RGB")
    if kind in ("grey", "grey-jpeg"):
        im = Image.new("L", (W, H))
        im.putdata([(x * 7 + y * 3) % 256 for y in range(H) for x in range(W)])
        return im, im.convert("RGB")
    if kind == "bilevel":
        im = Image.new("1", (W, H))
        im.putdata([255 if (x + y) % 3 else 0 for y in range(H) for x in range(W)])
        return im, im.convert("RGB")
    if kind == "grey16":
        im = Image.new("I;16", (W, H))
        values = [(x * 1777 + y * 911) % 65536 for y in range(H) for x in range(W)]
        im.putdata(values)
        shown = Image.new("L", (W, H))
        shown.putdata([(v * 255 + 32767) // 65535 for v in values])
        return im, shown.convert("RGB")
    if kind in ("palette", "palette-transparent"):
        im = Image.new("P", (W, H))
        palette = []
        for i in range(16):
            palette += [i * 16, 255 - i * 16, (i * 80) % 256]
        im.putpalette(palette)
        im.putdata([(x // 3 + y) % 16 for y in range(H) for x in range(W)])
        if kind == "palette":
            return im, im.convert("RGB")
        im.info["transparency"] = 5
        shown = im.convert("RGB")
        shown.putdata([(0, 0, 0) if (x // 3 + y) % 16 == 5 else shown.getpixel((x, y))
                       for y in range(H) for x in range(W)])
        return im, shown
    if kind in ("rgba", "grey-alpha"):
        im = Image.new("RGBA", (W, H))
        im.putdata([rgb_at(x, y) + (alpha_at(x, y),) for y in range(H) for x in range(W)])
        if kind == "grey-alpha":
            im = im.convert("LA")
        over = im.convert("RGBA")
        shown = Image.new("RGB", (W, H))
        shown.putdata([tuple((c * p[3] + 127) // 255 for c in p[:3]) for p in over.getdata()])
        return im, shown
    sys.exit("unknown kind " + kind)


def save(im, path, kind):
    if kind.endswith("jpeg"):
        im.save(path, "JPEG", quality=95)
    else:
        im.save(path, "PNG")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    what, arg, out = sys.argv[1:]
    if what == "make":
        save(make(arg)[0], out, arg)
    elif what == "expect":
        im, shown = make(arg)
        if arg.endswith("jpeg"):
            # What a JPEG holds is what its decoder gives back.
            save(im, out + ".jpg", arg)
            shown = Image.open(out + ".jpg").convert("RGB")
        shown.save(out, "PPM")
    elif what == "decode":
        Image.open(arg).convert("RGB").save(out, "PPM")
    elif what == "indices":
        im = Image.open(arg)
        if im.mode != "P":
            sys.exit("%s: not a palette picture but %s" % (arg, im.mode))
        Image.frombytes("L", im.size, im.tobytes()).save(out, "PPM")
    elif what == "convert":
        im = Image.open(arg)
        im.save(out)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
