"""The game's sigil: a bevelled gold V in a ring, a flame rising between its arms.

Drawn as distance fields at a multiple of the target size and averaged down, so
edges are anti-aliased by area. `detail` picks the version: "full" for the
emblem and the 256 pixel icon, "medium" for 32 and 48 pixels (no studs, a
heavier ring), "bold" for 24 pixels, "tiny" for 16 pixels, where the flame would
turn to mush and only the ring and a thick V stay.
"""
import numpy as np

import shapes

# Lit gold from shadow to highlight, in sRGB 0..1.
_GOLD_RAMP = [
    (0.00, (0.16, 0.09, 0.03)),
    (0.30, (0.45, 0.29, 0.10)),
    (0.55, (0.72, 0.54, 0.24)),
    (0.75, (0.824, 0.678, 0.357)),
    (0.90, (0.945, 0.839, 0.561)),
    (1.00, (1.00, 0.97, 0.86)),
]

_FLAME_RAMP = [
    (0.00, (0.40, 0.07, 0.03)),
    (0.30, (0.75, 0.20, 0.08)),
    (0.55, (0.95, 0.45, 0.16)),
    (0.80, (1.00, 0.74, 0.36)),
    (1.00, (1.00, 0.95, 0.78)),
]

# Sizes of the parts, in the design square [-1, 1], per version.
_VERSIONS = {
    "full": dict(ring_r=0.80, ring_w=0.075, arm=0.28, notch=0.22, flame=True,
                 flame_w=0.15, bevel=0.07, outline=0.055, studs=True),
    "medium": dict(ring_r=0.80, ring_w=0.09, arm=0.30, notch=0.26, flame=True,
                   flame_w=0.16, bevel=0.08, outline=0.06, studs=False),
    "bold": dict(ring_r=0.80, ring_w=0.10, arm=0.34, notch=0.32, flame=True,
                 flame_w=0.17, bevel=0.09, outline=0.07, studs=False),
    "tiny": dict(ring_r=0.80, ring_w=0.12, arm=0.40, notch=0.36, flame=False,
                 flame_w=0.0, bevel=0.12, outline=0.08, studs=False),
}


def _ramp(stops, t):
    t = np.clip(t, 0.0, 1.0)
    out = np.zeros(t.shape + (3,))
    for channel in range(3):
        out[..., channel] = np.interp(t, [s[0] for s in stops], [s[1][channel] for s in stops])
    return out


def _flame(x, y, cx, tip_y, base_y, half_width):
    """A flame: rounded at its foot, pointed at its tip, leaning a little to the right."""
    ts = np.linspace(0.0, 1.0, 48)
    left, right = [], []
    for t in ts:
        if t > 0.72:
            u = (t - 0.72) / 0.28
            h = half_width * np.sqrt(max(0.0, 1.0 - u * u))
        else:
            h = half_width * (t / 0.72) ** 1.25
        py = tip_y + (base_y - tip_y) * t
        lean = 0.07 * half_width / 0.15 * np.sin(np.pi * (1.0 - t)) * (1.0 - t)
        left.append((cx + lean - h, py))
        right.append((cx + lean + h, py))
    return shapes.polygon(x, y, right + left[::-1])


def _edge_x(y, x0, y0, x1, y1):
    """x of the line through (x0, y0) and (x1, y1) at height y."""
    return x0 + (y - y0) * (x1 - x0) / (y1 - y0)


def _parts(x, y, v):
    """Distance fields of the gold body and of the flame."""
    ring = shapes.ring(x, y, 0.0, 0.0, v["ring_r"], v["ring_w"])
    top, bottom, reach = -0.48, 0.64, 0.60
    arm, notch = v["arm"], v["notch"]
    # The V's edges run on past the ring's middle line and are cut there, so the
    # arms grow out of the ring.
    far = -1.2
    outer = _edge_x(far, 0.0, bottom, -reach, top)
    inner = _edge_x(far, 0.0, notch, -reach + arm, top)
    vee = shapes.polygon(x, y, [(outer, far), (inner, far), (0.0, notch),
                                (-inner, far), (-outer, far), (0.0, bottom)])
    vee = np.maximum(vee, shapes.circle(x, y, 0.0, 0.0, v["ring_r"]))
    body = shapes.union(ring, vee)
    if v["studs"]:
        # Diamonds on the ring at either side, the same mark the screens use.
        for sx in (-1.0, 1.0):
            cx = sx * v["ring_r"]
            stud = (np.abs(x - cx) + np.abs(y)) / np.sqrt(2.0) - 0.125
            body = shapes.union(body, stud)
    flame = None
    if v["flame"]:
        flame = _flame(x, y, 0.0, -0.60, notch - 0.13, v["flame_w"])
        # Keep a dark gap between the flame and the V.
        body = shapes.subtract(body, flame - 0.055)
    return body, flame


def _bevel_light(d, bevel, pixel):
    """Lighting term 0..1 of a bevel rising over `bevel` units inside the edge."""
    h = np.clip(-d / bevel, 0.0, 1.0)
    h = np.sin(h * np.pi / 2)
    gy, gx = np.gradient(h, pixel)
    scale = bevel * 0.9
    nx, ny, nz = -gx * scale, -gy * scale, np.ones_like(h)
    norm = np.sqrt(nx * nx + ny * ny + nz * nz)
    nx, ny, nz = nx / norm, ny / norm, nz / norm
    lx, ly, lz = -0.55, -0.65, 0.52
    ll = np.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / ll, ly / ll, lz / ll
    diffuse = np.clip(nx * lx + ny * ly + nz * lz, 0.0, 1.0)
    hx, hy, hz = lx, ly, lz + 1.0
    hl = np.sqrt(hx * hx + hy * hy + hz * hz)
    spec = np.clip((nx * hx + ny * hy + nz * hz) / hl, 0.0, 1.0) ** 24
    return diffuse, spec, h


def render(size, detail="full", supersample=4, extent=1.0):
    """The sigil as a premultiplied RGBA float picture of size x size."""
    v = _VERSIONS[detail]
    big = size * supersample
    x, y = shapes.grid(big, extent)
    pixel = 2.0 * extent / big
    body, flame = _parts(x, y, v)

    diffuse, spec, _ = _bevel_light(body, v["bevel"], pixel)
    # Brighter towards the top, like metal under a high light.
    sheen = 0.12 * (-y)
    gold = _ramp(_GOLD_RAMP, 0.28 + 0.62 * diffuse ** 1.2 + sheen + 0.3 * spec)
    gold = gold + spec[..., None] * 0.25
    alpha = shapes.coverage(body, pixel)

    rgb = gold * alpha[..., None]
    a = alpha.copy()
    if flame is not None:
        fd, fs, fh = _bevel_light(flame, v["bevel"] * 0.9, pixel)
        core = np.clip(1.0 - np.hypot(x / (v["flame_w"] * 1.2), (y + 0.05) / 0.5), 0.0, 1.0)
        fire = _flame_colour(0.35 + 0.45 * fd + 0.45 * core + 0.3 * fs)
        fa = shapes.coverage(flame, pixel)
        rgb = rgb * (1.0 - fa[..., None]) + fire * fa[..., None]
        a = a * (1.0 - fa) + fa
        solid = np.minimum(body, flame)
    else:
        solid = body

    # A soft dark rim so the gold holds its shape on any background.
    rim = shapes.coverage(solid - v["outline"], pixel * 2.5)
    rim = np.maximum(rim, shapes.coverage(solid - v["outline"] * 0.55, pixel))
    dark = np.array([0.043, 0.039, 0.031])
    rim_a = rim * 0.88
    rgb = rgb + dark * (rim_a * (1.0 - a))[..., None]
    a = a + rim_a * (1.0 - a)
    return _downsample(np.dstack([rgb, a]), supersample)


def _flame_colour(t):
    return _ramp(_FLAME_RAMP, t)


def _downsample(img, factor):
    h, w, c = img.shape
    return img.reshape(h // factor, factor, w // factor, factor, c).mean(axis=(1, 3))


def to_rgba8(premultiplied):
    """Straight-alpha 8-bit RGBA from a premultiplied float picture."""
    a = premultiplied[..., 3:4]
    with np.errstate(divide="ignore", invalid="ignore"):
        rgb = np.where(a > 0, premultiplied[..., :3] / np.maximum(a, 1e-6), 0.0)
    out = np.concatenate([np.clip(rgb, 0, 1), np.clip(a, 0, 1)], axis=2)
    return np.round(out * 255.0).astype(np.uint8)
