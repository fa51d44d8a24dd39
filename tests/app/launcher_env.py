"""The real VyrPatcher.exe under Wine on an X display of its own, driven like a person
would drive it: helpers shared by the window tests and scripts/shots.

Run under tests/servers/with-servers and tests/support/with-xvfb (which give the
servers' URLs, $DISPLAY and a Wine prefix of the test's own in the environment).
"""

import json
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
WINE_RUN = os.path.join(SOURCE, "tests", "support", "wine-run")


def env(name):
    value = os.environ.get(name, "")
    if not value:
        raise SystemExit("launcher tests: %s is not set" % name)
    return value


def log(message):
    print(message, flush=True)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def windows_path(path):
    """A host path as the Windows program must open it: "/" is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(args, **kwargs):
    return subprocess.run([WINE_RUN] + args, stdin=subprocess.DEVNULL, **kwargs)


def read(path, mode="r"):
    try:
        with open(path, mode) as f:
            return f.read()
    except FileNotFoundError:
        return b"" if "b" in mode else ""


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))


def deterministic_bytes(size, seed):
    return np.random.default_rng(seed).integers(0, 256, size, dtype=np.uint8).tobytes()


class Server:
    """One published patch under its own folder of the served root, so tests (and the
    pictures of several states at once) can give each folder its own faults."""

    def __init__(self, name):
        self.name = name
        self.root = os.path.join(env("VYR_TEST_WWW"), name)
        self.url = env("VYR_TEST_FAULT_URL") + name + "/"
        self.https_url = env("VYR_TEST_NGINX_HTTPS_URL") + name + "/"
        os.makedirs(self.root, exist_ok=True)

    def publish(self, game_dir, version=1, news=None):
        """news: the "date|title|text" items; one about the patch unless given."""
        items = news or ["2026-12-30|Patch %d|New maps, faster downloads and fixes." % version]
        result = subprocess.run(
            [WINE_RUN, env("VYR_PUBLISH_EXE"), "publish", "--key", env("VYR_TEST_PRIVATE_KEY"),
             "--version", str(version), "--created", "2026-12-30 18:30:00",
             "--link", "website", "https://vyr.example/", "--link", "discord", "https://discord.gg/vyr"]
            + [arg for item in items for arg in ("--news", item)] + [game_dir, self.root],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            timeout=180)
        check(result.returncode == 0, "vyr-publish failed:\n" + result.stdout)

    def set_faults(self, rules):
        """Fault rules (fault_server.py) for paths below this folder, e.g. "files/*"."""
        faults_file = os.path.join(env("VYR_TEST_WWW"), "_faults.json")
        try:
            existing = json.loads(read(faults_file) or "[]")
        except ValueError:
            existing = []
        prefix = "/" + self.name + "/"
        kept = [r for r in existing if not r.get("path", "").startswith(prefix)]
        mine = [dict(rule, path=prefix + rule["path"]) for rule in rules]
        write(faults_file + ".tmp", json.dumps(mine + kept))
        os.replace(faults_file + ".tmp", faults_file)

    def requests(self):
        prefix = "/" + self.name + "/"
        lines = read(os.path.join(env("VYR_TEST_WWW"), "_requests.log")).splitlines()
        return [line.split("\t") for line in lines if line.split("\t")[1].startswith(prefix)]


def make_game(folder, client=None, packs=((("pack/base.vpak"), 300000),), extra=None):
    """A game folder: the client program and a few packs of fixed content."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(client or env("VYR_DEMO_CLIENT_EXE"), os.path.join(folder, "VyrClient.exe"))
    for index, (path, size) in enumerate(packs):
        write(os.path.join(folder, path), deterministic_bytes(size, index + 1))
    for path, data in (extra or {}).items():
        write(os.path.join(folder, path), data)
    return folder


_scratch_made = []


def scratch(name):
    """A fresh, empty folder under the build folder's scratch area. main() removes the
    folders of a case that passed (set VYR_KEEP_SCRATCH=1 to keep them)."""
    folder = os.path.join(env("VYR_TEST_BINARY_DIR"), "scratch", "app", name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    _scratch_made.append(folder)
    return folder


def remove_scratch():
    if os.environ.get("VYR_KEEP_SCRATCH"):
        return
    for folder in _scratch_made:
        shutil.rmtree(folder, ignore_errors=True)
    _scratch_made.clear()


class Launcher:
    """VyrPatcher.exe started from an install folder of its own."""

    def __init__(self, install, exe=None):
        self.install = install
        self.exe = os.path.join(install, "VyrPatcher.exe")
        if not os.path.exists(self.exe):
            os.makedirs(install, exist_ok=True)
            shutil.copy(exe or env("VYR_APP_EXE"), self.exe)
        self.process = None

    def start(self, *args, exe_path=None):
        self.process = subprocess.Popen([WINE_RUN, exe_path or self.exe] + list(args),
                                         stdin=subprocess.DEVNULL)
        return self

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the launcher did not end within %.0f s" % timeout)

    def log(self):
        return read(os.path.join(self.install, "data", "patcher_log.txt"))

    def wait_log(self, text, timeout=60, count=1):
        return wait_until(lambda: self.log().count(text) >= count, timeout,
                          "%r in the launcher's log; it holds:\n%s" % (text, self.log()))

    def data(self, name):
        return os.path.join(self.install, "data", name)


# ---- The window on the X display ---------------------------------------------------------

def xdotool(*args, check_result=True):
    try:
        result = subprocess.run(["xdotool"] + [str(a) for a in args], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("xdotool %s did not return" % " ".join(map(str, args)))
    if check_result and result.returncode != 0:
        raise Failure("xdotool %s failed: %s" % (" ".join(map(str, args)), result.stderr))
    return result.stdout


def launcher_windows():
    out = xdotool("search", "--onlyvisible", "--name", "^VYR$", check_result=False)
    return [line for line in out.split() if line]


class Window:
    """The launcher's window: positions are client DIPs (96 DPI under Xvfb)."""

    def __init__(self, timeout=30, window_id=None):
        self.id = window_id or wait_until(lambda: (launcher_windows() or [None])[0], timeout,
                                          "the launcher's window")
        # Until its first frames are on the screen: before them no control is hot, and a
        # click on the close button would land in the drag strip.
        probe = os.path.join(os.environ.get("TMPDIR", "/tmp"), "vyr-probe-%d.png" % os.getpid())
        wait_until(lambda: self.drawn(probe), timeout, "the window's first frame")
        time.sleep(0.3)

    def drawn(self, probe):
        try:
            return self.picture(probe).max() > 0
        except Failure:  # not mapped yet
            return False

    def origin(self):
        out = xdotool("getwindowgeometry", "--shell", self.id, check_result=False)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values.get("X", "-1")), int(values.get("Y", "-1"))

    def exists(self):
        return self.id in launcher_windows()

    def move_to(self, x, y):
        ox, oy = self.origin()
        xdotool("mousemove", ox + int(x), oy + int(y))
        time.sleep(0.15)

    def click(self, x, y):
        self.move_to(x, y)
        xdotool("click", "1")
        time.sleep(0.4)

    def drag(self, x, y, dx, dy):
        self.move_to(x, y)
        xdotool("mousedown", "1")
        time.sleep(0.2)
        ox, oy = self.origin()
        for step in range(1, 6):
            xdotool("mousemove", ox + int(x + dx * step / 5), oy + int(y + dy * step / 5))
            time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.4)

    def key(self, name):
        xdotool("key", name)
        time.sleep(0.4)

    def picture_until(self, path, predicate, what, timeout=20, pause=0.2):
        """Pictures of the window until one satisfies predicate (frames are slow under
        load, so a click shows a frame or two later); the last one is kept at path."""
        deadline = time.monotonic() + timeout
        while True:
            picture = self.picture(path)
            if predicate(picture):
                return picture
            if time.monotonic() > deadline:
                raise Failure("the window never showed %s (last picture: %s)" % (what, path))
            time.sleep(pause)

    def picture(self, path):
        """What the X server shows of the window, as an RGB array."""
        try:
            result = subprocess.run(["import", "-window", self.id, path], stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("import of the window did not return")
        check(result.returncode == 0, "import failed: " + result.stdout)
        return load_picture(path)


# ---- Pictures ----------------------------------------------------------------------------

def load_picture(path):
    check(os.path.exists(path), "no picture at " + path)
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def pixel(picture, x, y):
    return tuple(int(v) for v in picture[int(y), int(x)])


def is_red(rgb):
    r, g, b = rgb
    return r > 70 and r > 1.8 * g and r > 1.8 * b


def is_gold(rgb):
    r, g, b = rgb
    return r > 100 and g > 70 and r > b * 1.5 and g > b * 1.2


def is_filled(rgb):
    """Part of the progress fill: gold, or the white sheen that travels along it."""
    r, g, b = rgb
    return r > 90 and r >= b + 30 and g > 60


def is_dark(rgb, limit=45):
    return max(rgb) < limit


def ink(picture, box, threshold=150):
    """Text pixels inside box (left, top, right, bottom), a boolean mask: bright and pale
    (the screens' parchment and pale gold), unlike the warm glows behind the text."""
    left, top, right, bottom = box
    region = picture[top:bottom, left:right]
    return (region.min(axis=2) > threshold - 30) & (region[:, :, 0] > threshold)


def same_text(a, b, box):
    """The same text in box in both pictures: the ink differs in a few pixels at most
    (an ember drifting by), where another text differs in hundreds."""
    first, second = ink(a, box), ink(b, box)
    return int((first != second).sum()) <= max(10, int(0.05 * max(first.sum(), second.sum())))


def red_ink(picture, box):
    """Text pixels in the error colour inside box."""
    left, top, right, bottom = box
    region = picture[top:bottom, left:right]
    r, g, b = region[:, :, 0], region[:, :, 1], region[:, :, 2]
    return (r > 70) & (r > 1.8 * g) & (r > 1.8 * b)


def ink_extent(picture, box, mask=ink):
    """Leftmost and rightmost column with ink in box, in window coordinates."""
    columns = np.nonzero(mask(picture, box).any(axis=0))[0]
    if len(columns) == 0:
        return None
    return box[0] + int(columns[0]), box[0] + int(columns[-1])


STATUS_LINE = (40, 474, 650, 498)
FAILED_STATUS_LINE = (40, 470, 740, 504)
ACTION_BODY = (790, 522)  # inside the action button, below and beside its label


def tile_of(language):
    """The settings panel's tile of a language index (screens/settings_layout.h)."""
    width = (864 - 160 - 8 * 8) / 9
    left = 160 + language * (width + 8)
    return left, 392, left + width, 466


def mirrored(box, language):
    """A point (x, y) or box (left, top, right, bottom) of the left-to-right layout where
    language shows it: Arabic lays the window out as its mirror image."""
    if language != "ar":
        return box
    if len(box) == 2:
        return 1024 - box[0], box[1]
    left, top, right, bottom = box
    return 1024 - right, top, 1024 - left, bottom


def main(cases):
    """Runs the case named on the command line; prints the failure and exits 1."""
    if len(sys.argv) < 2 or sys.argv[1] not in cases:
        raise SystemExit("usage: %s %s" % (sys.argv[0], "|".join(cases)))
    try:
        cases[sys.argv[1]](*sys.argv[2:])
    except Failure as failure:
        log("FAILED: %s" % failure)
        sys.exit(1)
    remove_scratch()
    log("passed")
