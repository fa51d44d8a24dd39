"""Lattice value noise and its fractal sums, from an integer hash.

The hash is our own, so the pictures depend on nothing but the seed: no random
generator of a library whose stream might change between versions.
"""
import numpy as np

_MASK = 0xFFFFFFFF


def hash01(ix, iy, seed):
    """A well-mixed 32-bit hash of integer lattice points, as floats in [0, 1)."""
    h = (ix.astype(np.int64) * 374761393 + iy.astype(np.int64) * 668265263
         + (seed * 2246822519 & _MASK)) & _MASK
    h = ((h ^ (h >> 13)) * 1274126177) & _MASK
    h = ((h ^ (h >> 16)) * 2654435761) & _MASK
    h = h ^ (h >> 15)
    return (h & 0xFFFFFF).astype(np.float64) / float(1 << 24)


def _fade(t):
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0)


def value(x, y, seed):
    """Smooth value noise in [0, 1) at float coordinates (one lattice cell per unit)."""
    x = np.asarray(x, dtype=np.float64)
    y = np.asarray(y, dtype=np.float64)
    x0 = np.floor(x)
    y0 = np.floor(y)
    fx = _fade(x - x0)
    fy = _fade(y - y0)
    ix = x0.astype(np.int64)
    iy = y0.astype(np.int64)
    a = hash01(ix, iy, seed)
    b = hash01(ix + 1, iy, seed)
    c = hash01(ix, iy + 1, seed)
    d = hash01(ix + 1, iy + 1, seed)
    top = a + (b - a) * fx
    bottom = c + (d - c) * fx
    return top + (bottom - top) * fy


# Each octave is turned a little so lattice lines of the octaves never line up.
_TURN = (np.cos(0.61), np.sin(0.61))


def fbm(x, y, seed, octaves=6, lacunarity=2.0, gain=0.5):
    """Fractal sum of value noise, normalised to [0, 1)."""
    x = np.asarray(x, dtype=np.float64)
    y = np.asarray(y, dtype=np.float64)
    total = np.zeros(np.broadcast(x, y).shape)
    amplitude = 1.0
    norm = 0.0
    c, s = _TURN
    for octave in range(octaves):
        total += amplitude * value(x, y, seed + octave * 7919)
        norm += amplitude
        x, y = (x * c - y * s) * lacunarity + 17.3, (x * s + y * c) * lacunarity - 9.1
        amplitude *= gain
    return total / norm


def ridged(x, y, seed, octaves=6, lacunarity=2.0, gain=0.5):
    """Ridged fractal noise in [0, 1]: sharp crests where the base noise crosses its middle."""
    x = np.asarray(x, dtype=np.float64)
    y = np.asarray(y, dtype=np.float64)
    total = np.zeros(np.broadcast(x, y).shape)
    amplitude = 1.0
    norm = 0.0
    weight = np.ones_like(total)
    c, s = _TURN
    for octave in range(octaves):
        n = 1.0 - np.abs(value(x, y, seed + octave * 7919) * 2.0 - 1.0)
        n = n * n * weight
        weight = np.clip(n * 1.6, 0.0, 1.0)
        total += amplitude * n
        norm += amplitude
        x, y = (x * c - y * s) * lacunarity + 17.3, (x * s + y * c) * lacunarity - 9.1
        amplitude *= gain
    return total / norm
