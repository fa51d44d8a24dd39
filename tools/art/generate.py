#!/usr/bin/python3
"""Writes the launcher's pictures: background.jpg, emblem.png and vyr_patcher.ico.

Same seed, same bytes. Usage: /usr/bin/python3 tools/art/generate.py [--seed N] [--out DIR] [--check]
"""
import argparse
import io
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import background  # noqa: E402
import icon  # noqa: E402
import icon_file  # noqa: E402
import sigil  # noqa: E402

DEFAULT_SEED = 1987
JPEG_QUALITY = 92


def same_as_file(path, data):
    if not os.path.exists(path):
        return False
    with open(path, "rb") as f:
        return f.read() == data


def write_if_changed(path, data):
    """Leaves an identical file untouched, so its time stamp does not trigger a rebuild."""
    if not same_as_file(path, data):
        with open(path, "wb") as f:
            f.write(data)


def encode(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--out", default=os.path.join(root, "resources"))
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 if a file in --out differs from what would be written")
    args = parser.parse_args()
    pictures = {
        "background.jpg": encode(Image.fromarray(background.render(args.seed), "RGB"), "JPEG",
                                 quality=JPEG_QUALITY, subsampling=0, optimize=True, progressive=False),
        "emblem.png": encode(Image.fromarray(sigil.to_rgba8(sigil.render(96, "full")), "RGBA"), "PNG",
                             optimize=True),
        "vyr_patcher.ico": icon_file.encode(icon.pictures()),
    }
    if args.check:
        stale = [name for name, data in pictures.items() if not same_as_file(os.path.join(args.out, name), data)]
        for name in stale:
            print("differs from the generator's output: " + os.path.join(args.out, name))
        return 1 if stale else 0
    os.makedirs(args.out, exist_ok=True)
    for name, data in pictures.items():
        write_if_changed(os.path.join(args.out, name), data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
