#!/usr/bin/python3
"""Compares two folders of pictures of the same screens (before and after a change to the
drawing), file by file: the largest difference of any channel, how many pixels differ by
more than the tolerance, and the same at a grid of sampled pixels. Prints one line a
picture and exits 1 when a sampled pixel differs by more than the tolerance.

Usage: compare_pictures.py BEFORE_DIR AFTER_DIR [--tolerance N] [--step PIXELS] [--diff OUT_DIR]
--diff writes, for each picture that differs, a picture of where (white: beyond the
tolerance, grey: within it).
"""

import argparse
import os
import sys

import numpy as np
from PIL import Image


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--tolerance", type=int, default=6)
    parser.add_argument("--step", type=int, default=8)
    parser.add_argument("--diff")
    args = parser.parse_args()
    names = sorted(n for n in os.listdir(args.before) if n.endswith(".png"))
    worst = 0
    failed = []
    for name in names:
        after_path = os.path.join(args.after, name)
        if not os.path.exists(after_path):
            print("%-34s missing after" % name)
            failed.append(name)
            continue
        a, b = load(os.path.join(args.before, name)), load(after_path)
        if a.shape != b.shape:
            print("%-34s sizes differ: %s and %s" % (name, a.shape, b.shape))
            failed.append(name)
            continue
        d = np.abs(a - b).max(axis=2)
        sampled = d[args.step // 2::args.step, args.step // 2::args.step]
        beyond = int((d > args.tolerance).sum())
        sampled_beyond = int((sampled > args.tolerance).sum())
        worst = max(worst, int(sampled.max()))
        print("%-34s max %3d, %6d pixels beyond %d (%.3f%%); sampled: max %3d, %d of %d beyond"
              % (name, d.max(), beyond, args.tolerance, 100.0 * beyond / d.size, sampled.max(),
                 sampled_beyond, sampled.size))
        if sampled_beyond:
            failed.append(name)
        if args.diff and d.max() > 0:
            os.makedirs(args.diff, exist_ok=True)
            picture = np.where(d > args.tolerance, 255, np.where(d > 0, 90, 0)).astype(np.uint8)
            Image.fromarray(picture).save(os.path.join(args.diff, name))
    print("%d pictures, %d with sampled pixels beyond the tolerance (largest sampled difference %d)"
          % (len(names), len(failed), worst))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
