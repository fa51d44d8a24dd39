#!/usr/bin/python3
"""Writes the launcher's pictures: background.jpg, emblem.png and vyr_patcher.ico.

Same seed, same bytes. Usage: /usr/bin/python3 tools/art/generate.py [--seed N] [--out DIR]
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
JPEG_QUALITY = 90


def write_if_changed(path, data):
    """Leaves an identical file untouched, so its time stamp does not trigger a rebuild."""
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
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
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    scene = Image.fromarray(background.render(args.seed), "RGB")
    write_if_changed(os.path.join(args.out, "background.jpg"),
                     encode(scene, "JPEG", quality=JPEG_QUALITY, subsampling=0, optimize=True,
                            progressive=False))

    emblem = Image.fromarray(sigil.to_rgba8(sigil.render(96, "full")), "RGBA")
    write_if_changed(os.path.join(args.out, "emblem.png"), encode(emblem, "PNG", optimize=True))

    write_if_changed(os.path.join(args.out, "vyr_patcher.ico"), icon_file.encode(icon.pictures()))


if __name__ == "__main__":
    main()
