"""Encodes a Windows .ico file from straight-alpha RGBA pictures.

Small sizes are stored as 32-bit bitmaps with an AND mask, which every Windows
version reads; the 256 pixel image is stored PNG-compressed, as Windows expects
for that size (a 256 x 256 bitmap would be 256 KiB).
"""
import io
import struct

import numpy as np
from PIL import Image


def _bitmap_entry(rgba):
    h, w, _ = rgba.shape
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    bgra = rgba[::-1, :, [2, 1, 0, 3]].tobytes()  # rows bottom-up
    # AND mask: 1 bit a pixel, set where fully transparent, rows padded to 32 bits.
    row_bytes = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in rgba[::-1, :, 3]:
        bits = np.packbits(row == 0).tobytes()
        mask += bits + bytes(row_bytes - len(bits))
    return header + bgra + bytes(mask)


def _png_entry(rgba):
    out = io.BytesIO()
    Image.fromarray(rgba, "RGBA").save(out, "PNG", optimize=True)
    return out.getvalue()


def encode(images):
    """images: straight-alpha uint8 RGBA arrays, one per size, smallest first."""
    entries = []
    for rgba in images:
        size = rgba.shape[0]
        data = _png_entry(rgba) if size >= 256 else _bitmap_entry(rgba)
        entries.append((size, data))
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    blobs = b""
    for size, data in entries:
        dim = 0 if size >= 256 else size  # 0 means 256 in the directory
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return directory + blobs
