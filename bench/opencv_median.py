#!/usr/bin/python3
"""Times cv2.medianBlur on the grey picture the filter benchmarks use.

The picture: samples/camera.bmp (fixed layout) turned into grey values by
(0.299 R + 0.587 G) + 0.114 B, rounded, one value per pixel, top row first.
Prints one line per window: radius, window size, best and median time of a
call in milliseconds, for one thread and for OpenCV's default thread count.

Run with Debian's interpreter, which sees python3-opencv:
    /usr/bin/python3 bench/opencv_median.py [RADIUS ...]
"""
import os
import sys
import time

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "samples", "camera.bmp")
RADII = [1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50, 75, 99]


def grey_picture(path):
    data = open(path, "rb").read()
    palette = np.frombuffer(data, np.uint8, 1024, 54).reshape(256, 4).astype(np.float64)
    blue, green, red = palette[:, 0], palette[:, 1], palette[:, 2]
    grey = np.floor((0.299 * red + 0.587 * green) + 0.114 * blue + 0.5).astype(np.uint8)
    pixels = np.frombuffer(data, np.uint8, 64000, 1078).reshape(200, 320)[::-1]
    return np.ascontiguousarray(grey[pixels])


def time_call(picture, ksize, budget_s=0.3):
    cv2.medianBlur(picture, ksize)  # warm up
    times = []
    start = time.perf_counter()
    while len(times) < 5 or (time.perf_counter() - start < budget_s and len(times) < 2000):
        t0 = time.perf_counter()
        cv2.medianBlur(picture, ksize)
        times.append(time.perf_counter() - t0)
    times.sort()
    return times[0] * 1e3, times[len(times) // 2] * 1e3


def main():
    radii = [int(a) for a in sys.argv[1:]] or RADII
    picture = grey_picture(SAMPLE)
    default_threads = cv2.getNumThreads()
    print(f"OpenCV {cv2.__version__}, picture {picture.shape[1]} x {picture.shape[0]}, "
          f"default threads {default_threads}")
    print("radius  ksize  1 thread best/median ms  default threads best/median ms")
    for r in radii:
        k = 2 * r + 1
        cv2.setNumThreads(1)
        one = time_call(picture, k)
        cv2.setNumThreads(default_threads)
        many = time_call(picture, k)
        print(f"{r:6d}  {k:5d}  {one[0]:10.4f} / {one[1]:8.4f}  {many[0]:14.4f} / {many[1]:8.4f}")


if __name__ == "__main__":
    main()
