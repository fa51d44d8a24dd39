"""The background: a ruined citadel on a crag under a moonlit night sky, mountains
fading into haze, and a fire glow low on the left where the embers rise.

Painted in linear light, back to front, then graded, grained and dithered to 8 bits.
The launcher darkens the top, the left, the right and the bottom of it, and shows
it zoomed about 1.06 into 1024 x 600, so the detail that matters sits in the
middle band: the moon, the citadel and the lit valley.
"""
import random

import numpy as np

import noise
import shapes

W, H = 1376, 768


def srgb_to_linear(c):
    c = np.asarray(c, dtype=np.float64)
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(c):
    c = np.clip(c, 0.0, None)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * np.power(c, 1.0 / 2.4) - 0.055)


def rgb(hex_value):
    return srgb_to_linear([((hex_value >> 16) & 255) / 255.0, ((hex_value >> 8) & 255) / 255.0,
                           (hex_value & 255) / 255.0])


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def over(canvas, colour, alpha):
    """Paints colour (H x W x 3 or 3) over the canvas with coverage alpha (H x W)."""
    a = alpha[..., None]
    canvas *= 1.0 - a
    canvas += np.asarray(colour) * a


class Scene:
    def __init__(self, seed):
        self.seed = seed
        self.rand = random.Random(seed)
        self.x, self.y = np.meshgrid(np.arange(W, dtype=np.float64) + 0.5,
                                     np.arange(H, dtype=np.float64) + 0.5)
        self.img = np.zeros((H, W, 3))
        self.moon = (792.0, 150.0, 30.0)
        self.fire = (250.0, 700.0)

    def sub_seed(self, k):
        return self.seed * 131 + k

    # --- sky -------------------------------------------------------------
    def sky(self):
        x, y = self.x, self.y
        t = y / H
        top, mid, low = rgb(0x03050B), rgb(0x0A1222), rgb(0x1A2032)
        sky = np.where((t < 0.45)[..., None],
                       top + (mid - top) * smoothstep(0.0, 0.45, t)[..., None],
                       mid + (low - mid) * smoothstep(0.45, 0.72, t)[..., None])
        # Warm horizon on the left, from the fires in the valley.
        fx, fy = self.fire
        warm = np.exp(-(((x - fx) / 520.0) ** 2 + ((y - fy) / 330.0) ** 2))
        sky += rgb(0x7A3412) * warm[..., None] * 0.9
        sky += rgb(0x2A1A2A) * smoothstep(0.35, 0.70, t)[..., None] * 0.6
        self.img[:] = sky

    def stars(self):
        x, y = self.x, self.y
        field = np.zeros((H, W))
        count = 1400
        for _ in range(count):
            sx = self.rand.random() * W
            sy = self.rand.random() ** 1.4 * 560.0
            b = 0.05 + self.rand.random() ** 9 * 2.2
            r = 0.55 + b * 0.35
            x0, x1 = int(max(sx - 4, 0)), int(min(sx + 5, W))
            y0, y1 = int(max(sy - 4, 0)), int(min(sy + 5, H))
            d2 = (x[y0:y1, x0:x1] - sx) ** 2 + (y[y0:y1, x0:x1] - sy) ** 2
            field[y0:y1, x0:x1] += b * np.exp(-d2 / (2 * r * r))
        # Fewer stars near the glowing horizon and around the moon.
        mx, my, mr = self.moon
        fade = smoothstep(560.0, 200.0, y) * smoothstep(mr * 1.5, mr * 6.0, np.hypot(x - mx, y - my))
        # A faint band of distant stars across the upper sky.
        band = noise.fbm(x / 90.0, y / 90.0, self.sub_seed(1), octaves=5)
        band = smoothstep(0.45, 0.8, band) * np.exp(-((y - 0.35 * x - 60.0) / 160.0) ** 2) * 0.05
        tint = np.array([0.85, 0.9, 1.0])
        self.img += (field * fade)[..., None] * tint * 0.55
        self.img += (band * fade)[..., None] * rgb(0x6C7896)

    def moon_and_halo(self):
        x, y = self.x, self.y
        mx, my, mr = self.moon
        d = np.hypot(x - mx, y - my)
        halo = np.exp(-d / 70.0) * 0.20 + np.exp(-d / 240.0) * 0.07
        self.img += halo[..., None] * rgb(0xB9C4D8)
        disc = shapes.coverage(d - mr, 1.0)
        maria = noise.fbm((x - mx) / 14.0, (y - my) / 14.0, self.sub_seed(2), octaves=4)
        limb = np.sqrt(np.clip(1.0 - (d / mr) ** 2, 0.0, 1.0))
        face = (0.80 + 0.20 * limb - 0.22 * smoothstep(0.45, 0.7, maria))[..., None]
        over(self.img, rgb(0xF2EAD3) * face * 1.1, disc)

    def clouds(self):
        x, y = self.x, self.y
        s = self.sub_seed(3)
        warp = noise.fbm(x / 260.0, y / 90.0, s + 1, octaves=3)
        c = noise.fbm(x / 420.0 + warp * 1.4, y / 70.0, s, octaves=6)
        # Clouds in two loose bands: high wisps and a bank above the mountains.
        bands = np.exp(-((y - 230.0) / 90.0) ** 2) * 0.9 + np.exp(-((y - 420.0) / 70.0) ** 2)
        density = smoothstep(0.48, 0.78, c) * bands
        mx, my, mr = self.moon
        d = np.hypot(x - mx, y - my)
        moonlit = np.exp(-d / 200.0)
        fx, fy = self.fire
        firelit = np.exp(-(((x - fx) / 480.0) ** 2 + ((y - fy) / 320.0) ** 2))
        colour = (rgb(0x161C2A)[None, None, :] + rgb(0x8E97AC) * (moonlit * 0.9)[..., None]
                  + rgb(0xA0481A) * (firelit * 0.8)[..., None])
        # Lighter on the upper, moon-facing edge: a cheap rim light.
        edge = np.clip(noise.fbm(x / 420.0 + warp * 1.4, (y - 6.0) / 70.0, s, octaves=6) - c, -0.05, 0.05) * 10
        colour = colour * (1.0 + 0.5 * edge[..., None])
        over(self.img, colour, np.clip(density * 0.85, 0.0, 1.0))

    # --- land ------------------------------------------------------------
    def ridge(self, base, amp, scale, seed, octaves=7, sharp=1.0):
        xs = np.arange(W, dtype=np.float64) + 0.5
        r = noise.ridged(xs / scale, np.full_like(xs, 3.7), seed, octaves=octaves)
        f = noise.fbm(xs / (scale * 2.5), np.full_like(xs, 1.3), seed + 5, octaves=3)
        return base - amp * (r ** sharp * 0.75 + f * 0.6)

    def range_layer(self, profile, colour, lit_colour, haze, seed, rock_scale):
        x, y = self.x, self.y
        inside = shapes.coverage(profile[None, :] - y, 1.0)
        # Rock texture: ridged streaks lit from the moon side.
        tex = noise.ridged(x / rock_scale, y / (rock_scale * 0.6), seed, octaves=5)
        depth = np.clip((y - profile[None, :]) / 120.0, 0.0, 1.0)
        mx, _, _ = self.moon
        side = np.exp(-((x - mx) / 500.0) ** 2)
        light = (tex ** 2 * (1.0 - depth) * (0.35 + 0.65 * side))[..., None]
        col = colour + (lit_colour - colour) * light
        col = col * (1.0 - haze) + self.img * haze
        over(self.img, col, inside)

    def fog(self, y_centre, thickness, strength, seed):
        x, y = self.x, self.y
        n = noise.fbm(x / 300.0, y / 40.0, seed, octaves=5)
        band = np.exp(-((y - y_centre) / thickness) ** 2) * smoothstep(0.3, 0.75, n)
        fx, fy = self.fire
        warm = np.exp(-(((x - fx) / 560.0) ** 2))
        colour = rgb(0x3A4258) * (1 - warm)[..., None] + rgb(0xB05A24) * warm[..., None]
        self.img += colour * (band * strength)[..., None]

    def land(self):
        s = self.sub_seed(10)
        far = self.ridge(470.0, 150.0, 190.0, s, sharp=1.3)
        self.range_layer(far, rgb(0x1E2538), rgb(0x46506A), 0.45, s + 1, 40.0)
        self.fog(505.0, 40.0, 0.16, s + 2)
        mid = self.ridge(560.0, 150.0, 150.0, s + 3, sharp=1.1)
        self.range_layer(mid, rgb(0x0F121C), rgb(0x2A3044), 0.2, s + 4, 30.0)
        self.fog(585.0, 45.0, 0.22, s + 5)

    def render(self):
        self.sky()
        self.stars()
        self.moon_and_halo()
        self.clouds()
        self.land()
        return self.img


def finish(img, seed):
    """Vignette, film grain and dither; returns 8-bit sRGB."""
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    d = np.hypot((x - W / 2) / (W * 0.62), (y - H * 0.45) / (H * 0.75))
    img = img * (1.0 - 0.45 * smoothstep(0.55, 1.25, d))[..., None]
    out = linear_to_srgb(img)
    grain = (noise._hash(x.astype(np.int64), y.astype(np.int64), seed * 7 + 3) - 0.5) * 0.018
    dither = (noise._hash(x.astype(np.int64), y.astype(np.int64), seed * 7 + 4)
              + noise._hash(x.astype(np.int64), y.astype(np.int64), seed * 7 + 5) - 1.0) / 255.0
    out = out + grain[..., None] + dither[..., None]
    return np.clip(np.round(out * 255.0), 0, 255).astype(np.uint8)


def render(seed):
    return finish(Scene(seed).render(), seed)
