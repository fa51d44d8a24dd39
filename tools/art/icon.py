"""The application icon: the sigil on a dark rounded tile, one hand-tuned picture per size."""
import numpy as np

import shapes
import sigil

# Per size: the sigil version and how much of the tile it fills.
_SIZES = [
    (16, "tiny", 1.06),
    (24, "bold", 1.04),
    (32, "medium", 1.08),
    (48, "medium", 1.08),
    (256, "full", 1.10),
]


def _tile(size, supersample=4):
    """A dark rounded square with a thin bronze edge, premultiplied RGBA."""
    big = size * supersample
    x, y = shapes.grid(big)
    pixel = 2.0 / big
    radius = 0.30 if size >= 32 else 0.22
    edge = max(pixel * supersample, 0.035)
    box = shapes.rounded_box(x, y, 0, 0, 1.0 - pixel, 1.0 - pixel, radius)
    inner = shapes.rounded_box(x, y, 0, 0, 1.0 - pixel - edge, 1.0 - pixel - edge, radius - edge)
    a = shapes.coverage(box, pixel)
    # Warm dark face, lighter at the top; bronze where the edge shows.
    face = np.dstack([
        0.10 - 0.05 * y, 0.085 - 0.045 * y, 0.065 - 0.035 * y])
    glow = np.clip(1.0 - np.hypot(x, y + 0.1) / 1.1, 0.0, 1.0) ** 2 * 0.10
    face = face + np.dstack([glow * 1.0, glow * 0.55, glow * 0.2])
    bronze = np.array([0.29, 0.239, 0.153]) * (1.15 - 0.3 * (y[..., None] + 1) / 2)
    face_a = shapes.coverage(inner, pixel)[..., None]
    rgb = bronze * (1 - face_a) + face * face_a
    img = np.dstack([rgb * a[..., None], a])
    return sigil._downsample(img, supersample)


def pictures():
    """Straight-alpha uint8 RGBA arrays, smallest first."""
    out = []
    for size, detail, extent in _SIZES:
        tile = _tile(size)
        mark = sigil.render(size, detail, supersample=8 if size <= 48 else 4, extent=extent)
        a = mark[..., 3:4]
        composed = mark + tile * (1.0 - a)
        out.append(sigil.to_rgba8(composed))
    return out
