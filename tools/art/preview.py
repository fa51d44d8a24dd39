#!/usr/bin/python3
"""A mock-up of the launcher's main screen from the pictures in resources/, to judge
the art where it is used: the background zoomed into 1024 x 600 under the screen's
dark gradients, the emblem at 30 x 30 in the header, the title, the news panel and
the status area. Not the product's drawing code, only close enough to judge by.

Usage: /usr/bin/python3 tools/art/preview.py [--resources DIR] [--scale 1] OUT.png
"""
import argparse
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

W, H = 1024, 600
INK = (0.043, 0.039, 0.031)
UMBER = (0.173, 0.145, 0.106)
BRONZE = (0.29, 0.239, 0.153)
GOLD = (0.824, 0.678, 0.357)
PALE_GOLD = (0.945, 0.839, 0.561)
PARCHMENT = (0.925, 0.89, 0.824)
STONE = (0.663, 0.608, 0.514)

SERIF_BOLD = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-bold.otf"
SERIF = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-regular.otf"
SANS = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"


class Canvas:
    def __init__(self, scale):
        self.s = scale
        self.img = np.zeros((H * scale, W * scale, 3))
        ys, xs = np.mgrid[0:H * scale, 0:W * scale].astype(np.float64)
        self.x = (xs + 0.5) / scale
        self.y = (ys + 0.5) / scale

    def blend(self, colour, alpha):
        a = np.clip(alpha, 0, 1)[..., None]
        self.img = self.img * (1 - a) + np.asarray(colour, dtype=np.float64) * a

    def rect_mask(self, l, t, r, b):
        return ((self.x >= l) & (self.x < r) & (self.y >= t) & (self.y < b)).astype(np.float64)

    def fill_rect(self, rect, colour, alpha=1.0):
        self.blend(colour, self.rect_mask(*rect) * alpha)

    def vertical(self, rect, stops):
        l, t, r, b = rect
        pos = np.clip((self.y - t) / (b - t), 0, 1)
        self._gradient(rect, pos, stops)

    def horizontal(self, rect, stops):
        l, t, r, b = rect
        pos = np.clip((self.x - l) / (r - l), 0, 1)
        self._gradient(rect, pos, stops)

    def _gradient(self, rect, pos, stops):
        # stops: (position, colour, alpha); colours interpolated premultiplied.
        ps = [s[0] for s in stops]
        alpha = np.interp(pos, ps, [s[2] for s in stops])
        col = np.dstack([np.interp(pos, ps, [s[1][c] * s[2] for s in stops]) for c in range(3)])
        col = col / np.maximum(alpha, 1e-6)[..., None]
        mask = self.rect_mask(*rect)
        a = (alpha * mask)[..., None]
        self.img = self.img * (1 - a) + col * a

    def glow(self, cx, cy, radius, colour, alpha):
        d = np.hypot(self.x - cx, self.y - cy) / radius
        a = np.interp(d, [0.0, 0.35, 1.0], [alpha, alpha * 0.45, 0.0])
        a = np.where(d <= 1.0, a, 0.0)
        self.blend(colour, a)

    def outline(self, rect, colour, width=1.0, alpha=1.0):
        l, t, r, b = rect
        outer = self.rect_mask(l - width / 2, t - width / 2, r + width / 2, b + width / 2)
        inner = self.rect_mask(l + width / 2, t + width / 2, r - width / 2, b - width / 2)
        self.blend(colour, (outer - inner) * alpha)

    def diamond(self, cx, cy, half, colour):
        self.blend(colour, np.clip(half - (np.abs(self.x - cx) + np.abs(self.y - cy)) + 0.5, 0, 1))

    def image(self, rgba, rect):
        l, t, r, b = [int(round(v * self.s)) for v in rect]
        pic = Image.fromarray(rgba).resize((r - l, b - t), Image.LANCZOS)
        arr = np.asarray(pic).astype(np.float64) / 255.0
        a = arr[..., 3:4]
        self.img[t:b, l:r] = self.img[t:b, l:r] * (1 - a) + arr[..., :3] * a

    def cover(self, rgb, zoom, offset):
        bh, bw = rgb.shape[:2]
        k = max(H / bh, W / bw) * zoom
        pw, ph = bw * k, bh * k
        left = (W - pw) / 2 + offset
        top = (H - ph) / 2
        pic = Image.fromarray(rgb).resize((int(round(pw * self.s)), int(round(ph * self.s))), Image.BILINEAR)
        arr = np.asarray(pic).astype(np.float64) / 255.0
        ox, oy = int(round(-left * self.s)), int(round(-top * self.s))
        self.img = arr[oy:oy + H * self.s, ox:ox + W * self.s].copy()

    def text(self, xy, words, size, colour, font=SERIF_BOLD, spacing=0.0, gold=False, shadow=0.0):
        """Draws text left-aligned with its top at xy; gold uses a vertical gold ramp."""
        try:
            face = ImageFont.truetype(font, int(round(size * self.s)))
        except OSError:
            face = ImageFont.load_default()
        mask = Image.new("L", (W * self.s, H * self.s), 0)
        draw = ImageDraw.Draw(mask)
        x, y = xy[0] * self.s, xy[1] * self.s
        for ch in words:
            draw.text((x, y), ch, font=face, fill=255)
            x += face.getlength(ch) + spacing * self.s
        m = np.asarray(mask).astype(np.float64) / 255.0
        if shadow:
            sh = np.roll(np.roll(m, int(shadow * self.s), 0), int(shadow * self.s), 1)
            self.blend((0, 0, 0), sh * 0.7)
        if gold:
            t = np.clip((self.y - xy[1]) / (size * 1.1), 0, 1)
            ramp = [(0.0, (1.0, 0.93, 0.7)), (0.45, PALE_GOLD), (0.55, GOLD), (1.0, (0.55, 0.38, 0.15))]
            col = np.dstack([np.interp(t, [r[0] for r in ramp], [r[1][c] for r in ramp]) for c in range(3)])
            a = m[..., None]
            self.img = self.img * (1 - a) + col * a
        else:
            self.blend(colour, m)


def render(resources, scale, clock=0.0):
    bg = np.asarray(Image.open(os.path.join(resources, "background.jpg")).convert("RGB"))
    emblem = np.asarray(Image.open(os.path.join(resources, "emblem.png")).convert("RGBA"))
    c = Canvas(scale)
    t = clock
    c.cover(bg, 1.06 + 0.025 * np.sin(0.045 * t), 14 * np.sin(0.03 * t))
    c.vertical((0, 0, W, H), [(0, (0.02, 0.02, 0.015), 0.7), (0.34, (0.02, 0.02, 0.015), 0.1),
                              (1, INK, 0.97)])
    c.horizontal((0, 0, W, H), [(0, (0, 0, 0), 0.55), (0.45, (0, 0, 0), 0.0), (1, (0, 0, 0), 0.45)])
    c.glow(300, 660, 520, (0.95, 0.55, 0.2), 0.1)
    rng = np.random.default_rng(5)
    for _ in range(46):
        ex, ey, size = rng.random() * W, rng.random() * H, rng.random() * 1.6 + 0.8
        f = rng.random() * 0.8 + 0.2
        c.glow(ex, ey, size * 6, (1, 0.62, 0.25), 0.2 * f)
        c.glow(ex, ey, size * 0.9, (1, 0.86, 0.55), 0.9 * f)
    c.outline((0, 0, W, H), BRONZE)
    c.outline((5, 5, W - 5, H - 5), UMBER, alpha=0.7)
    # Header.
    c.vertical((0, 0, W, 56), [(0, (0, 0, 0), 0.55), (1, (0, 0, 0), 0.0)])
    c.image(emblem, (18, 10, 48, 40))
    c.outline((16, 8, 50, 42), GOLD)
    c.text((60, 13), "VYR", 20, GOLD, spacing=4, gold=True, shadow=1.5)
    c.text((128, 20), "LAUNCHER", 10, STONE, font=SANS, spacing=2.5)
    # Title.
    c.glow(200, 205, 230, (0.95, 0.7, 0.3), 0.1)
    c.text((56, 112), "VYR", 112, GOLD, spacing=16, gold=True, shadow=4)
    c.horizontal((66, 268, 196, 269), [(0, GOLD, 0), (1, GOLD, 1)])
    c.diamond(204, 268.5, 5, GOLD)
    c.diamond(204, 268.5, 2, INK)
    c.horizontal((212, 268, 342, 269), [(0, GOLD, 1), (1, GOLD, 0)])
    c.text((66, 286), "Embers of the Old Kingdom", 19, PARCHMENT, font=SERIF)
    # News panel.
    c.vertical((642, 76, 986, 444), [(0, (0.11, 0.094, 0.075), 0.8), (1, INK, 0.8)])
    c.outline((642, 76, 986, 444), BRONZE)
    c.outline((645, 79, 983, 441), UMBER, alpha=0.8)
    c.text((662, 93), "NEWS", 13, GOLD, spacing=2)
    for i, y in enumerate((124, 224, 324)):
        c.diamond(666, y + 7, 3, GOLD)
        c.text((676, y + 1), "2025-03-0%d" % (i + 1), 10.5, GOLD, font=SANS, spacing=1)
        c.text((662, y + 17), "The northern gate is open", 15, PARCHMENT)
        c.text((662, y + 42), "Patch notes and a short text of the news item.", 12, STONE, font=SANS)
    # Status area.
    c.vertical((0, 446, W, H), [(0, INK, 0), (1, INK, 0.92)])
    c.horizontal((30, 462, 994, 463), [(0, BRONZE, 0), (0.5, BRONZE, 1), (1, BRONZE, 0)])
    c.text((40, 476), "Downloading the update", 15.5, PARCHMENT)
    c.fill_rect((40, 506, 740, 520), (0, 0, 0), 0.6)
    c.outline((37, 503, 743, 523), BRONZE)
    c.horizontal((41, 507, 460, 519), [(0, (0.48, 0.35, 0.13), 1), (0.7, GOLD, 1), (1, PALE_GOLD, 1)])
    c.text((40, 530), "12.0 MB of 48.3 MB   ·   2.1 MB/s", 12, STONE, font=SANS)
    c.vertical((772, 480, 984, 556), [(0, (0.59, 0.16, 0.10), 1), (0.55, (0.39, 0.09, 0.06), 1),
                                       (1, (0.18, 0.035, 0.027), 1)])
    c.outline((772, 480, 984, 556), GOLD, 1.5)
    c.text((832, 498), "PLAY", 28, GOLD, spacing=5, gold=True, shadow=2)
    out = np.clip(np.round(c.img * 255), 0, 255).astype(np.uint8)
    return Image.fromarray(out, "RGB")


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resources", default=os.path.join(root, "resources"))
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("out")
    args = parser.parse_args()
    render(args.resources, args.scale).save(args.out)


if __name__ == "__main__":
    main()
