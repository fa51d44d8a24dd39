"""The ruined citadel, as coverage masks drawn at 4x and averaged down.

The silhouette and the lit windows come separately, so the scene can shade each in
its own light; the walls reach down into the summit the scene draws over their feet.
"""
import numpy as np
from PIL import Image, ImageDraw

import noise

SS = 4  # supersampling of the drawn shapes

# Towers: centre x, half width, top of the shaft, foot, and what crowns it.
TOWERS = [
    (640, 19, 298, 478, "spire"),
    (585, 12, 320, 478, "broken"),
    (612, 5, 352, 478, "cone"),
    (552, 9, 374, 478, "cone"),
    (690, 14, 336, 478, "cone"),
    (734, 10, 372, 478, "crenel"),
    (767, 8, 404, 478, "broken"),
]

# Curtain walls: left x, right x, top y, with merlons.
WALLS = [
    (545, 640, 400),
    (640, 736, 394),
    (506, 792, 436),
]

# Where the walls have fallen in: jagged notches cut before the towers are drawn.
BREACHES = [
    [(655, 393), (662, 404), (668, 399), (676, 416), (684, 393)],
    [(744, 432), (752, 446), (757, 441), (765, 454), (772, 432)],
    [(520, 433), (526, 444), (534, 438), (540, 433)],
]

# The outlying tower on its own pinnacle, and the broken bridge that once reached it.
OUTPOST = (428, 9, 404, "broken")
PINNACLE_TOP = 452
BRIDGE = (434, 508, 430)  # from x, to x, deck top
BRIDGE_GAP = (462, 474)

# Windows that still hold a fire: x, y (top), width, height.
WINDOWS = [
    (640, 318, 2.5, 8), (640, 352, 2.5, 7), (585, 362, 2, 5),
    (690, 360, 2.5, 6), (703, 412, 2, 4), (598, 418, 2, 4), (734, 394, 2, 4),
    (428, 420, 2, 4),
]


class Canvas:
    def __init__(self, width, height):
        self.image = Image.new("L", (width * SS, height * SS), 0)
        self.draw = ImageDraw.Draw(self.image)

    def poly(self, points, fill=255):
        self.draw.polygon([(x * SS, y * SS) for x, y in points], fill=fill)

    def rect(self, l, t, r, b, fill=255):
        self.draw.rectangle([l * SS, t * SS, r * SS - 1, b * SS - 1], fill=fill)

    def mask(self):
        w, h = self.image.size
        a = np.asarray(self.image, dtype=np.float64) / 255.0
        return a.reshape(h // SS, SS, w // SS, SS).mean(axis=(1, 3))


def _merlons(c, left, right, top, width=4.0, gap=3.0, height=4.0):
    x = left
    while x + width <= right:
        c.rect(x, top - height, x + width, top)
        x += width + gap


def _tower(c, cx, hw, top, foot, crown, seed):
    l, r = cx - hw, cx + hw
    c.rect(l, top, r, foot)
    # A corbelled parapet a little wider than the shaft.
    c.rect(l - 2, top - 3, r + 2, top + 2)
    if crown == "cone" or crown == "spire":
        height = hw * (3.9 if crown == "spire" else 3.1)
        # The great towers carry their roof inside the parapet, with pinnacles at its corners.
        inset = 2.5 if hw >= 12 else -3.0
        c.poly([(l + inset, top - 2), (cx, top - 2 - height), (r - inset, top - 2)])
        if hw >= 12:
            for px in (l - 0.5, r + 0.5):
                c.poly([(px - 2.0, top - 1), (px, top - 5 - hw * 0.9), (px + 2.0, top - 1)])
        if crown == "spire":
            tip = top - 2 - height
            c.rect(cx - 0.6, tip - 16, cx + 0.6, tip + 9)
            c.poly([(cx - 4, tip - 6), (cx, tip - 9), (cx + 4, tip - 6), (cx, tip - 4)])
            # A tattered pennant streaming off with the wind that bends the smoke.
            c.poly([(cx + 0.5, tip - 16.5), (cx + 7, tip - 15.2), (cx + 15, tip - 15.8), (cx + 11, tip - 13.6),
                    (cx + 14, tip - 11.8), (cx + 6, tip - 12.4), (cx + 0.5, tip - 11.5)])
    elif crown == "crenel":
        _merlons(c, l - 2, r + 2, top - 3, width=3.5, gap=2.5, height=4.5)
    else:
        # Broken: a jagged stump where the top fell in.
        xs = np.linspace(l - 2, r + 2, 9)
        jag = noise.value(xs / 3.0, np.full_like(xs, 0.5), seed)
        points = [(l - 2, top + 2)] + [(x, top - 2 - j * hw * 1.4) for x, j in zip(xs, jag)] + [(r + 2, top + 2)]
        c.poly(points)
    # Arrow slits and string courses show as gaps in the silhouette only where the sky is behind.


def _pinnacle(c, cx, top, seed):
    """A needle of rock, ragged at the sides, widening down into the ranges."""
    ys = np.linspace(top, 600, 50)
    t = (ys - top) / (600 - top)
    wl = (noise.fbm(ys / 9.0, np.full_like(ys, 1.0), seed, octaves=4) - 0.5) * 12
    wr = (noise.fbm(ys / 9.0, np.full_like(ys, 5.0), seed + 1, octaves=4) - 0.5) * 12
    left = cx - 13 - 34 * t ** 1.3 + wl
    right = cx + 13 + 42 * t ** 1.4 + wr
    c.poly(list(zip(left, ys)) + list(zip(right[::-1], ys[::-1])))


def _bridge(c, x0, x1, deck, gap):
    """An arcade: a deck on round arches, fallen in where `gap` is."""
    c.rect(x0, deck, x1, deck + 52)
    _merlons(c, x0, x1, deck, width=2.5, gap=2.5, height=2.5)
    openings = 3
    pier = 4.0
    span = (x1 - x0 - pier * (openings + 1)) / openings
    for i in range(openings):
        l = x0 + pier + i * (span + pier)
        c.draw.ellipse([l * SS, (deck + 7) * SS, (l + span) * SS, (deck + 7 + span) * SS], fill=0)
        c.rect(l, deck + 7 + span / 2, l + span, deck + 60, fill=0)
    # The fall: a ragged hole through the deck where the middle arch gave way.
    g0, g1 = gap
    c.poly([(g0, deck - 4), (g0 + 2, deck + 9), (g0 + 5, deck + 5), (g1 - 3, deck + 12), (g1, deck + 3),
            (g1 + 1, deck - 4)], fill=0)
    c.rect(g0 + 1, deck + 6, g1, deck + 60, fill=0)


def draw(width, height, seed):
    """Coverage masks (height x width): the silhouette and the lit windows."""
    body = Canvas(width, height)
    for left, right, top in WALLS:
        body.rect(left, top, right, 478)
        _merlons(body, left, right, top)
    for notch in BREACHES:
        body.poly(notch, fill=0)
    for i, (cx, hw, top, foot, crown) in enumerate(TOWERS):
        _tower(body, cx, hw, top, foot, crown, seed + i)
    _bridge(body, *BRIDGE, BRIDGE_GAP)
    _pinnacle(body, OUTPOST[0], PINNACLE_TOP, seed + 40)
    _tower(body, OUTPOST[0], OUTPOST[1], OUTPOST[2], PINNACLE_TOP + 6, OUTPOST[3], seed + 41)
    windows = Canvas(width, height)
    for x, y, w, h in WINDOWS:
        windows.rect(x - w / 2, y + w / 2, x + w / 2, y + h)
        windows.draw.ellipse([(x - w / 2) * SS, y * SS, (x + w / 2) * SS, (y + w) * SS], fill=255)
    return body.mask(), windows.mask()
