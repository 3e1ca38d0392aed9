#!/usr/bin/env python3
"""Writes a fixed-layout picture whose palette entry 0 is its darkest colour.

Swaps palette entry 0 with the darkest entry (by 299 R + 587 G + 114 B) and
renumbers the pixels to match, so the picture looks exactly the same. Used to
make a sample on which the luminance histogram's bars (the brightest colour)
stand on a dark background (colour 0).

usage: darkest_to_zero.py IN.bmp OUT.bmp
"""
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = bytearray(open(sys.argv[1], "rb").read())
    if len(data) < 65078:
        sys.exit("%s: not a fixed-layout 320 x 200 picture" % sys.argv[1])
    entries = [data[54 + 4 * i:58 + 4 * i] for i in range(256)]
    darkest = min(range(256), key=lambda i: 299 * entries[i][2] + 587 * entries[i][1] + 114 * entries[i][0])
    entries[0], entries[darkest] = entries[darkest], entries[0]
    for i, entry in enumerate(entries):
        data[54 + 4 * i:58 + 4 * i] = entry
    swap = {0: darkest, darkest: 0}
    for at in range(1078, 65078):
        data[at] = swap.get(data[at], data[at])
    open(sys.argv[2], "wb").write(bytes(data))


if __name__ == "__main__":
    main()
