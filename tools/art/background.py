"""The background: a ruined citadel on a summit under a moonlit night sky, mountains
fading into haze, and a fire glow low on the left where the embers rise.

Painted in linear light, back to front, then graded, grained and dithered to 8 bits.
The launcher darkens the top, the left, the right and the bottom of it and shows it
zoomed about 1.06 into 1024 x 600, with the title on the left and the news panel on
the right, so what matters sits in the middle: the moon, the citadel and the lit
valley below the title.
"""
import random

import numpy as np

import citadel
import noise

W, H = 1376, 768
MOON = (772.0, 150.0, 27.0)
FIRE = (300.0, 560.0)  # the burning valley, behind the near ridge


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


def mix(a, b, t):
    t = np.asarray(t)
    if t.ndim == 2:
        t = t[..., None]
    return a + (b - a) * t


class Scene:
    def __init__(self, seed):
        self.seed = seed
        self.rand = random.Random(seed)
        self.x, self.y = np.meshgrid(np.arange(W, dtype=np.float64) + 0.5,
                                     np.arange(H, dtype=np.float64) + 0.5)
        self.img = np.zeros((H, W, 3))
        mx, my, _ = MOON
        self.moon_d = np.hypot(self.x - mx, self.y - my)
        fx, fy = FIRE
        self.fire_light = np.exp(-(((self.x - fx) / 420.0) ** 2 + ((self.y - fy) / 170.0) ** 2))

    def seed_of(self, k):
        return self.seed * 131 + k

    def paint(self, colour, alpha):
        a = np.clip(alpha, 0.0, 1.0)[..., None]
        self.img *= 1.0 - a
        self.img += np.asarray(colour) * a

    # --- sky -------------------------------------------------------------
    def sky(self):
        y = self.y
        stops = [(0, 0x01030A), (180, 0x040A18), (360, 0x0A1328), (470, 0x141B30), (560, 0x1E1C28)]
        ys = [s[0] for s in stops]
        cols = [rgb(s[1]) for s in stops]
        sky = np.dstack([np.interp(y, ys, [c[i] for c in cols]) for i in range(3)])
        # Slow swells of brightness so the sky is never a flat ramp.
        swell = noise.fbm(self.x / 380.0, y / 260.0, self.seed_of(1), octaves=4)
        sky *= (0.8 + 0.45 * swell)[..., None]
        sky += rgb(0x5C2A12) * (self.fire_light * 1.6)[..., None]
        sky += rgb(0x8A3C14) * (np.exp(-(((self.x - FIRE[0]) / 260.0) ** 2 + ((y - 560.0) / 110.0) ** 2))
                                * 0.9)[..., None]
        self.img[:] = sky

    def stars(self):
        x, y = self.x, self.y
        field = np.zeros((H, W, 3))
        for _ in range(1700):
            sx = self.rand.random() * W
            sy = self.rand.random() ** 1.25 * 520.0
            b = 0.03 + self.rand.random() ** 14 * 2.6
            warmth = self.rand.random()
            colour = np.array([0.80 + 0.3 * warmth, 0.86 + 0.06 * warmth, 1.05 - 0.3 * warmth])
            r = 0.45 + min(b, 1.5) * 0.25
            x0, x1 = int(max(sx - 5, 0)), int(min(sx + 6, W))
            y0, y1 = int(max(sy - 5, 0)), int(min(sy + 6, H))
            d2 = (x[y0:y1, x0:x1] - sx) ** 2 + (y[y0:y1, x0:x1] - sy) ** 2
            spot = b * np.exp(-d2 / (2 * r * r)) + b * 0.04 * np.exp(-np.sqrt(d2) / 2.2)
            field[y0:y1, x0:x1] += spot[..., None] * colour
        fade = smoothstep(520.0, 260.0, y) * smoothstep(40.0, 160.0, self.moon_d)
        fade *= 1.0 - 0.7 * self.fire_light
        # A faint river of distant stars slanting across the upper sky.
        band_n = noise.fbm(x / 70.0, y / 70.0, self.seed_of(2), octaves=5)
        band = np.exp(-((y + 0.28 * x - 420.0) / 120.0) ** 2) * smoothstep(0.35, 0.8, band_n)
        self.img += field * (fade * 0.45)[..., None]
        self.img += rgb(0x2A3248) * (band * fade * 0.5)[..., None]

    def moon(self):
        x, y = self.x, self.y
        mx, my, mr = MOON
        d = self.moon_d
        halo = np.exp(-d / 45.0) * 0.35 + np.exp(-d / 150.0) * 0.10 + np.exp(-d / 420.0) * 0.035
        self.img += rgb(0xAFC0DA) * halo[..., None]
        disc = np.clip(mr - d + 0.5, 0.0, 1.0)
        u, v = (x - mx) / mr, (y - my) / mr
        maria = noise.fbm(u * 2.2 + 3.0, v * 2.2 + 1.0, self.seed_of(3), octaves=5)
        craters = noise.ridged(u * 5.0, v * 5.0, self.seed_of(4), octaves=3)
        limb = np.sqrt(np.clip(1.0 - u * u - v * v, 0.0, 1.0))
        face = (0.72 + 0.28 * limb ** 0.5) * (1.0 - 0.32 * smoothstep(0.48, 0.66, maria)) * (1.0 - 0.08 * craters)
        self.paint(rgb(0xF4EEDD) * 1.25 * face[..., None], disc)

    def clouds(self):
        x, y = self.x, self.y
        s = self.seed_of(5)
        # High wisps, stretched long and thin, drifting across the moon.
        warp = noise.fbm(x / 300.0, y / 80.0, s + 1, octaves=3)
        wisp_n = noise.fbm(x / 520.0 + warp * 1.6, y / 34.0 + warp * 0.8, s, octaves=6)
        wisp = smoothstep(0.52, 0.80, wisp_n) * np.exp(-((y - 190.0) / 120.0) ** 2)
        # The upper edge of a wisp catches the moon: compare with the density a little higher.
        above = noise.fbm(x / 520.0 + warp * 1.6, (y - 5.0) / 34.0 + warp * 0.8, s, octaves=6)
        rim = np.clip(wisp_n - above, 0, 0.06) / 0.06
        # A heavier bank above the far mountains.
        bank_n = noise.fbm(x / 260.0 + warp, y / 60.0, s + 2, octaves=6)
        bank = smoothstep(0.45, 0.72, bank_n) * np.exp(-((y - 370.0) / 70.0) ** 2)
        moonlit = np.exp(-self.moon_d / 170.0)
        base = rgb(0x121828)
        lit = rgb(0xA3AEC6)
        warm = rgb(0xB4521C)
        colour = (base + lit * (moonlit * (0.55 + 0.9 * rim))[..., None]
                  + warm * (self.fire_light * 1.1)[..., None])
        self.paint(colour, wisp * 0.55)
        bank_colour = rgb(0x0F1420) + lit * (moonlit * 0.5)[..., None] + warm * (self.fire_light * 1.4)[..., None]
        self.paint(bank_colour, bank * 0.8)

    # --- land ------------------------------------------------------------
    def profile(self, base, amp, scale, seed, octaves=8, sharp=1.0):
        xs = np.arange(W, dtype=np.float64) + 0.5
        r = noise.ridged(xs / scale, np.full_like(xs, 3.7), seed, octaves=octaves)
        f = noise.fbm(xs / (scale * 3.0), np.full_like(xs, 1.3), seed + 5, octaves=3)
        return base - amp * (r ** sharp * 0.8 + (f - 0.3) * 0.9)

    def relief(self, top, scale, seed, octaves=4):
        """Rock below row `top`: its height 0..1 and slope, for `facing`. Rows above `top` are zero."""
        r0 = int(max(top, 0))
        x, y = self.x[r0:], self.y[r0:]
        warp = noise.fbm(x / (scale * 4), y / (scale * 4), seed + 1, octaves=3) * 2.0

        def height(dx, dy):
            return noise.fbm((x + dx) / scale + warp, (y + dy) / scale, seed, octaves=octaves)
        h = height(0.0, 0.0)
        out = np.zeros((3, H, W))
        out[0, r0:] = h
        out[1, r0:] = (height(2.0, 0.0) - h) * scale / 3.0
        out[2, r0:] = (height(0.0, 2.0) - h) * scale / 3.0
        return out

    @staticmethod
    def facing(rock, light_x, light_y):
        """How much the rock faces a light in the picture's plane, about -1..1."""
        norm = np.hypot(light_x, light_y)
        return np.clip((rock[1] * light_x + rock[2] * light_y) / norm, -1.0, 1.0)

    def range_layer(self, crest, colour, moon_colour, fire_colour, haze, seed, grain, shadowed=None):
        """A mountain range below the crest line, shaded by its relief, the moon and the fire."""
        x, y = self.x, self.y
        inside = np.clip(y - crest[None, :] + 0.5, 0.0, 1.0)
        below = np.maximum(y - crest[None, :], 0.0)
        mx, my, _ = MOON
        top = crest.min() - 2
        rock = self.relief(top, grain, seed)
        h = rock[0]
        shade = self.facing(rock, 1.0, -0.7)
        # Faces turned up and towards the moon catch the light, the others stay dark.
        shade_moon = np.clip(shade * 0.6 + 0.15, 0.0, 1.0)
        moon_near = np.exp(-np.abs(x - mx) / 480.0)
        near_crest = np.exp(-below / 60.0)
        moonlight = shade_moon * (0.3 + 0.7 * h) * near_crest * moon_near
        if shadowed is not None:
            # Columns that lie in the shadow of something standing on the crest.
            moonlight = moonlight * (1.0 - shadowed[None, :] * np.exp(-below / 45.0))
        moonlight = moonlight[..., None]
        # The fire lies beyond the ridges: it edges their crests and faintly lights the faces turned to it.
        fire_shade = self.facing(rock, -1.0, -0.4)
        edge = np.exp(-below / 2.0) * 0.25 + np.exp(-below / 30.0) * 0.12
        firelight = (self.fire_light * (edge + 0.15 * np.clip(fire_shade, 0, 1) * h))[..., None]
        col = colour + moon_colour * moonlight + fire_colour * firelight
        col = mix(col, self.img, haze * np.exp(-below / 260.0))
        if shadowed is not None:
            col = col * (1.0 - 0.75 * shadowed[None, :] * np.exp(-below / 50.0))[..., None]
        self.paint(col, inside)

    def fog(self, centre, thickness, strength, seed, warm_boost=1.0):
        x, y = self.x, self.y
        n = noise.fbm(x / 340.0, y / 36.0, seed, octaves=5)
        band = np.exp(-((y - centre) / thickness) ** 2) * (0.35 + 0.65 * smoothstep(0.3, 0.75, n))
        colour = rgb(0x28304A) * (1.0 - self.fire_light)[..., None] + rgb(0xC0622A) * (self.fire_light * warm_boost)[..., None]
        self.img += colour * (band * strength)[..., None]

    def citadel(self):
        body, windows = citadel.draw(W, H, self.seed_of(30))
        x, y = self.x, self.y
        # Near-black stone with moonlit right-hand and upper edges.
        right = 0.5 * (np.roll(body, -1, axis=1) + np.roll(body, -2, axis=1))
        up = 0.5 * (np.roll(body, 1, axis=0) + np.roll(body, 2, axis=0))
        rim = np.clip(body - right, 0.0, 1.0) + 0.5 * np.clip(body - up, 0.0, 1.0)
        rim *= smoothstep(500.0, 420.0, y)
        stone_tex = noise.fbm(x / 3.0, y / 3.0, self.seed_of(32), octaves=3)
        stone = (rgb(0x07080D) * (0.8 + 0.4 * stone_tex)[..., None]
                 + rgb(0x8090B0) * (np.clip(rim, 0, 1) * 0.5)[..., None])
        self.paint(stone, body)
        self.windows = windows

    def window_light(self):
        """Fires behind the citadel's windows, with a little bloom."""
        w = self.windows
        glow = gaussian_blur(w, 3.0) * 5.0 + gaussian_blur(w, 9.0) * 8.0
        self.img += rgb(0xFF9A40) * (glow * 0.6)[..., None]
        self.paint(rgb(0xFFC070) * 1.8, w)

    def valley(self):
        """Mist in the fire-lit valley, camp fires with their smoke, and the near ridge
        black against them."""
        x, y = self.x, self.y
        s = self.seed_of(40)
        xs = np.arange(W, dtype=np.float64) + 0.5
        near = 600.0 - 60.0 * np.exp(-(xs / 240.0) ** 2) - 60.0 * np.exp(-((xs - W) / 300.0) ** 2)
        near += (noise.fbm(xs / 60.0, np.full_like(xs, 2.0), s, octaves=6) - 0.5) * 36.0
        self.fog(540.0, 50.0, 0.6, s + 1, warm_boost=1.7)
        for i, (fx, strength) in enumerate(((150.0, 0.8), (262.0, 1.0), (410.0, 0.7), (560.0, 0.45))):
            self.camp_fire(fx, near[int(fx)] - 9.0, strength, s + 10 + i)
        inside = np.clip(y - near[None, :] + 0.5, 0.0, 1.0)
        below = np.maximum(y - near[None, :], 0.0)
        rock = self.relief(near.min() - 2, 30.0, s + 4)
        shade, h = self.facing(rock, 1.0, -0.8), rock[0]
        # Only the crest catches the fire beyond it; the moon picks out a little of the rock.
        rim = np.exp(-below / 2.5) * self.fire_light ** 2
        moon = np.clip(shade, 0, 1) * h * np.exp(-below / 90.0) * smoothstep(300.0, 1000.0, x)
        ground = rgb(0x040405) + rgb(0xD06A28) * (rim * 0.8)[..., None] + rgb(0x2A3246) * (moon * 0.35)[..., None]
        self.paint(ground, inside)

    def camp_fire(self, fx, fy, strength, seed):
        """A fire down in the valley: a hot glow, and smoke lit from below drifting off to the right."""
        x, y = self.x, self.y
        rise = np.maximum(fy - y, 0.0)
        centre = fx + 0.0022 * rise ** 1.8
        width = 6.0 + 0.30 * rise
        turb = noise.fbm((x - centre) / 22.0, (y + rise * 0.2) / 26.0, seed, octaves=5)
        column = np.exp(-((x - centre) / width) ** 2) * smoothstep(0.0, 12.0, rise) * np.exp(-rise / 150.0)
        density = column * smoothstep(0.25, 0.7, turb) * 0.85 * strength
        lit = np.exp(-rise / 30.0)
        smoke = rgb(0x0C0D12) * (1.0 - lit)[..., None] + rgb(0xC0602A) * (lit * 1.4)[..., None]
        self.paint(smoke, density)
        d = np.hypot((x - fx) / 1.6, y - fy)
        flame = np.exp(-np.hypot((x - fx) / 1.3, np.maximum(y - fy, (y - fy) * 0.45)) / 2.2)
        self.img += rgb(0xFF8A30) * ((np.exp(-d / 6.0) * 0.9 + np.exp(-d / 30.0) * 0.3) * strength)[..., None]
        self.img += rgb(0xFFD080) * (flame * 2.0 * strength)[..., None]

    def land(self):
        s = self.seed_of(10)
        xs = np.arange(W, dtype=np.float64) + 0.5
        far = self.profile(430.0, 110.0, 160.0, s, sharp=1.4)
        far -= 70.0 * np.exp(-((xs - 180.0) / 220.0) ** 2) + 90.0 * np.exp(-((xs - 1180.0) / 260.0) ** 2)
        self.range_layer(far, rgb(0x141A2A), rgb(0x5A6886), rgb(0xA0461A), 0.35, s + 1, 60.0)
        self.fog(455.0, 40.0, 0.20, s + 2)
        mid = self.profile(520.0, 120.0, 120.0, s + 3, sharp=1.2)
        mid -= 40.0 * np.exp(-((xs - 240.0) / 140.0) ** 2) + 30.0 * np.exp(-((xs - 60.0) / 90.0) ** 2)
        # The summit the citadel stands on: a ragged shelf with steep falls either side.
        shelf = 466.0 + (noise.fbm(xs / 7.0, np.full_like(xs, 4.0), s + 6, octaves=5) - 0.5) * 20.0
        fall = np.maximum(np.maximum(500.0 - xs, xs - 790.0), 0.0)
        shelf += fall ** 1.25 * 0.9 + (noise.fbm(xs / 25.0, np.full_like(xs, 7.0), s + 7, octaves=5) - 0.5) * fall * 0.5
        summit = smoothstep(470.0, 505.0, xs) * smoothstep(825.0, 790.0, xs)
        mid = summit * shelf + (1.0 - summit) * np.minimum(mid, shelf)
        self.citadel()
        self.range_layer(mid, rgb(0x090B12), rgb(0x323C54), rgb(0xA8441A), 0.12, s + 4, 40.0,
                         shadowed=summit * 0.85)
        self.window_light()
        self.fog(520.0, 40.0, 0.18, s + 5)
        # Mist rising off the valley over the feet of the ranges, lit by the fires.
        self.fog(492.0, 34.0, 0.35, s + 8, warm_boost=1.6)
        self.valley()

    def sparks(self):
        """A few embers caught mid-flight above the valley."""
        x, y = self.x, self.y
        field = np.zeros((H, W))
        for _ in range(34):
            sx = FIRE[0] + (self.rand.random() - 0.5) * 560.0
            sy = 610.0 - self.rand.random() ** 1.3 * 200.0
            b = 0.2 + self.rand.random() ** 3 * 1.4
            length = 1.0 + self.rand.random() * 3.0
            x0, x1 = int(max(sx - 6, 0)), int(min(sx + 7, W))
            y0, y1 = int(max(sy - 10, 0)), int(min(sy + 10, H))
            dx = x[y0:y1, x0:x1] - sx
            dy = y[y0:y1, x0:x1] - sy
            # A short tail below the rising spark: its motion blur.
            t = np.clip(dy / length, 0.0, 1.0)
            d2 = dx ** 2 + (dy - t * length) ** 2
            field[y0:y1, x0:x1] += b * np.exp(-d2 / 0.9) * (1.0 - 0.6 * t)
        near = np.exp(-(((x - FIRE[0]) / 400.0) ** 2))
        self.img += rgb(0xFFA850) * (field * near * 0.8)[..., None]

    def render(self):
        self.sky()
        self.stars()
        self.moon()
        self.clouds()
        self.land()
        self.sparks()
        return self.img


def gaussian_blur(a, sigma):
    radius = int(sigma * 3)
    k = np.exp(-(np.arange(-radius, radius + 1) ** 2) / (2 * sigma * sigma))
    k /= k.sum()
    out = np.apply_along_axis(lambda r: np.convolve(r, k, mode="same"), 1, a)
    return np.apply_along_axis(lambda c: np.convolve(c, k, mode="same"), 0, out)


def finish(img, seed):
    """Grade, vignette, film grain and dither; returns 8-bit sRGB."""
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    # A gentle filmic shoulder so the moon and fires do not clip hard.
    img = img / (1.0 + 0.35 * img)
    d = np.hypot((x - W * 0.5) / (W * 0.60), (y - H * 0.42) / (H * 0.70))
    img = img * (1.0 - 0.5 * smoothstep(0.55, 1.3, d))[..., None]
    out = linear_to_srgb(img)
    ix, iy = x.astype(np.int64), y.astype(np.int64)
    # Grain coarse and strong enough to survive the JPEG encoder, which would
    # otherwise smooth the dark sky back into visible steps.
    grain = (noise.fbm(x / 1.7, y / 1.7, seed * 7 + 3, octaves=2) - 0.5) * 0.05
    dither = (noise.hash01(ix, iy, seed * 7 + 4) + noise.hash01(ix, iy, seed * 7 + 5) - 1.0) / 255.0
    out = out + grain[..., None] * (0.5 + out) + dither[..., None]
    return np.clip(np.round(out * 255.0), 0, 255).astype(np.uint8)


def render(seed):
    return finish(Scene(seed).render(), seed)
