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
    (640, 19, 298, 480, "spire"),
    (585, 12, 320, 480, "broken"),
    (612, 5, 352, 480, "cone"),
    (552, 9, 374, 480, "cone"),
    (690, 14, 336, 480, "cone"),
    (734, 10, 372, 480, "crenel"),
    (767, 8, 404, 480, "broken"),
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

# Windows that still hold a fire: x, y (top), width, height.
WINDOWS = [
    (640, 318, 2.5, 8), (640, 352, 2.5, 7), (585, 362, 2, 5),
    (690, 360, 2.5, 6), (703, 412, 2, 4), (598, 418, 2, 4), (734, 394, 2, 4),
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
        c.poly([(l - 3, top - 2), (cx, top - 2 - height), (r + 3, top - 2)])
        if crown == "spire":
            c.rect(cx - 0.6, top - 2 - height - 16, cx + 0.6, top - 2 - height + 2)
            c.poly([(cx - 4, top - height - 8), (cx, top - height - 11), (cx + 4, top - height - 8),
                    (cx, top - height - 6)])
    elif crown == "crenel":
        _merlons(c, l - 2, r + 2, top - 3, width=3.5, gap=2.5, height=4.5)
    else:
        # Broken: a jagged stump where the top fell in.
        xs = np.linspace(l - 2, r + 2, 9)
        jag = noise.value(xs / 3.0, np.full_like(xs, 0.5), seed)
        points = [(l - 2, top + 2)] + [(x, top - 2 - j * hw * 1.4) for x, j in zip(xs, jag)] + [(r + 2, top + 2)]
        c.poly(points)
    # Arrow slits and string courses show as gaps in the silhouette only where the sky is behind.


def draw(width, height, seed):
    """Coverage masks (height x width): the silhouette and the lit windows."""
    body = Canvas(width, height)
    for left, right, top in WALLS:
        body.rect(left, top, right, 490)
        _merlons(body, left, right, top)
    for notch in BREACHES:
        body.poly(notch, fill=0)
    for i, (cx, hw, top, foot, crown) in enumerate(TOWERS):
        _tower(body, cx, hw, top, foot, crown, seed + i)
    windows = Canvas(width, height)
    for x, y, w, h in WINDOWS:
        windows.rect(x - w / 2, y + w / 2, x + w / 2, y + h)
        windows.draw.ellipse([(x - w / 2) * SS, y * SS, (x + w / 2) * SS, (y + w) * SS], fill=255)
    return body.mask(), windows.mask()
