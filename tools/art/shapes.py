"""Signed distances of simple shapes on a pixel grid (negative inside).

Shapes are built from these by union (minimum) and difference (maximum with the
negated cutter); coverage and bevel heights are then read off the distance.
"""
import numpy as np


def grid(size, extent=1.0):
    """Pixel centres of a size x size picture mapped to [-extent, extent], y pointing down."""
    t = (np.arange(size, dtype=np.float64) + 0.5) / size * 2.0 - 1.0
    t *= extent
    return np.meshgrid(t, t)


def circle(x, y, cx, cy, r):
    return np.hypot(x - cx, y - cy) - r


def ring(x, y, cx, cy, r, half_width):
    return np.abs(np.hypot(x - cx, y - cy) - r) - half_width


def segment(x, y, ax, ay, bx, by):
    """Unsigned distance to the segment from a to b."""
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    if length2 == 0.0:
        return np.hypot(px, py)
    t = np.clip((px * dx + py * dy) / length2, 0.0, 1.0)
    return np.hypot(px - dx * t, py - dy * t)


def capsule(x, y, ax, ay, bx, by, r):
    return segment(x, y, ax, ay, bx, by) - r


def polygon(x, y, points):
    """Signed distance to a closed polygon given as a list of (x, y) corners."""
    dist = np.full(x.shape, np.inf)
    inside = np.zeros(x.shape, dtype=bool)
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        dist = np.minimum(dist, segment(x, y, ax, ay, bx, by))
        crosses = (ay > y) != (by > y)
        with np.errstate(divide="ignore", invalid="ignore"):
            at = (bx - ax) * (y - ay) / (by - ay) + ax
        inside ^= crosses & (x < at)
    return np.where(inside, -dist, dist)


def rounded_box(x, y, cx, cy, half_w, half_h, radius):
    qx = np.abs(x - cx) - (half_w - radius)
    qy = np.abs(y - cy) - (half_h - radius)
    outside = np.hypot(np.maximum(qx, 0.0), np.maximum(qy, 0.0))
    return outside + np.minimum(np.maximum(qx, qy), 0.0) - radius


def union(*ds):
    out = ds[0]
    for d in ds[1:]:
        out = np.minimum(out, d)
    return out


def subtract(d, cutter):
    return np.maximum(d, -cutter)


def coverage(d, pixel):
    """Anti-aliased coverage of a distance field whose pixels are `pixel` units wide."""
    return np.clip(0.5 - d / pixel, 0.0, 1.0)
