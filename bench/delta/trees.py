#!/usr/bin/env python3
"""Game trees for bench/delta, and the changes a patch makes to them.

  trees.py game DIR [--scale S]       a game install: a 200 MiB pack, a 48 MiB pack, a
                                       12 MiB pack, a 3 MiB client and 40 small files,
                                       times S in size (the packs); a layout file beside it
  trees.py apply PATTERN OLD NEW      NEW becomes OLD with one patch's change
  trees.py patterns                   the names of the changes

A pack is a run of assets of 2 KiB to 2 MiB (log-uniform): most are incompressible like
the compressed textures and sounds of real packs, one in seven is repetitive text. Every
byte comes from a seeded generator, so the same command gives the same tree.
"""

import json
import os
import random
import shutil
import sys

MiB = 1 << 20
KiB = 1 << 10
WORDS = [b"mesh", b"bone", b"lod0", b"texture", b"normal", b"shader", b"anim", b"key", b"frame",
         b"vertex", b"index", b"material", b"sound", b"quest", b"npc", b"dialog", b"=", b";", b"\n"]


def asset_bytes(rng, size):
    if rng.random() < 1 / 7:
        out = bytearray()
        while len(out) < size:
            out += rng.choice(WORDS) + b" " + str(rng.randint(0, 9999)).encode() + b" "
        return bytes(out[:size])
    return rng.randbytes(size)


def write_pack(path, size, rng):
    """Writes a pack of about size bytes; returns its assets as (offset, length)."""
    assets = []
    at = 0
    with open(path, "wb") as f:
        while at < size:
            length = min(int(2 * KiB * (1024 ** rng.random())), size - at)
            f.write(asset_bytes(rng, length))
            assets.append((at, length))
            at += length
    return assets


def game(folder, scale=1.0):
    rng = random.Random(20261230)
    os.makedirs(os.path.join(folder, "pack"), exist_ok=True)
    os.makedirs(os.path.join(folder, "config"), exist_ok=True)
    layout = {}
    with open(os.path.join(folder, "VyrClient.exe"), "wb") as f:
        f.write(rng.randbytes(3 * MiB))
    for name, size in (("base.vpak", 200), ("maps.vpak", 48), ("ui.vpak", 12)):
        layout["pack/" + name] = write_pack(os.path.join(folder, "pack", name), int(size * MiB * scale), rng)
    for i in range(40):
        with open(os.path.join(folder, "config", "c%02d.cfg" % i), "wb") as f:
            f.write(asset_bytes(rng, rng.randint(KiB, 200 * KiB)))
    with open(folder.rstrip("/") + ".layout.json", "w") as f:
        json.dump(layout, f)


def overwrite(path, edits):
    with open(path, "r+b") as f:
        for at, data in edits:
            f.seek(at)
            f.write(data)


def insert(path, inserts):
    with open(path, "rb") as f:
        data = f.read()
    for at, piece in sorted(inserts, reverse=True):
        data = data[:at] + piece + data[at:]
    with open(path, "wb") as f:
        f.write(data)


def pattern_overwrite(new, rng, layout):
    """24 edits in place in the 200 MiB pack, 8 to 128 KiB each, about 1.5 MiB in all."""
    path = os.path.join(new, "pack", "base.vpak")
    size = os.path.getsize(path)
    edits = []
    for _ in range(24):
        length = rng.randint(8 * KiB, 120 * KiB)
        edits.append((rng.randrange(0, size - length), rng.randbytes(length)))
    overwrite(path, edits)


def pattern_insert(new, rng, layout):
    """Three insertions that shift what follows: 256 KiB, 32 KiB and 4 KiB."""
    path = os.path.join(new, "pack", "base.vpak")
    size = os.path.getsize(path)
    insert(path, [(int(size * 0.3), rng.randbytes(256 * KiB)), (int(size * 0.6), rng.randbytes(32 * KiB)),
                  (int(size * 0.9), rng.randbytes(4 * KiB))])


def pattern_tail(new, rng, layout):
    """2 MiB of new assets at the end of the 48 MiB pack."""
    with open(os.path.join(new, "pack", "maps.vpak"), "ab") as f:
        f.write(rng.randbytes(2 * MiB))


def pattern_move(new, rng, layout):
    """The 48 MiB pack under a new name, unchanged."""
    os.rename(os.path.join(new, "pack", "maps.vpak"), os.path.join(new, "pack", "maps-2.vpak"))


def pattern_reexport(new, rng, layout):
    """One asset of the 200 MiB pack exported again: new bytes, the same size."""
    assets = sorted(layout["pack/base.vpak"], key=lambda a: -a[1])
    at, length = assets[len(assets) // 3 if len(assets) > 3 else 0]
    overwrite(os.path.join(new, "pack", "base.vpak"), [(at, rng.randbytes(length))])


def pattern_mixed(new, rng, layout):
    """A typical patch between two releases: 1.5 MiB of edits in the 200 MiB pack, the 48 MiB
    pack renamed, two small files changed."""
    pattern_overwrite(new, rng, layout)
    pattern_move(new, rng, layout)
    for name in ("c03.cfg", "c17.cfg"):
        with open(os.path.join(new, "config", name), "ab") as f:
            f.write(b"\nfixed = 1\n")


PATTERNS = {
    "overwrite": pattern_overwrite,
    "insert": pattern_insert,
    "tail": pattern_tail,
    "move": pattern_move,
    "reexport": pattern_reexport,
    "mixed": pattern_mixed,
}


def apply(name, old, new):
    if os.path.exists(new):
        shutil.rmtree(new)
    shutil.copytree(old, new)
    with open(old.rstrip("/") + ".layout.json") as f:
        layout = json.load(f)
    PATTERNS[name](new, random.Random(name), layout)


def main(argv):
    if len(argv) >= 2 and argv[0] == "game":
        scale = float(argv[argv.index("--scale") + 1]) if "--scale" in argv else 1.0
        game(argv[1], scale)
    elif len(argv) == 4 and argv[0] == "apply" and argv[1] in PATTERNS:
        apply(argv[1], argv[2], argv[3])
    elif argv == ["patterns"]:
        print(" ".join(PATTERNS))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
