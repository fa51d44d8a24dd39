#!/usr/bin/python3
"""What the real VyrPatcher.exe costs while it waits, under Wine and Xvfb: the process's
CPU share (all its threads) at rest on the main screen, at rest under another window,
and minimized, each over a measured span after a settle; how long the start takes to the
first drawn picture and a click on the gear to the settings panel; optionally its memory
over a long rest. Every launcher named on the command line is measured the same way in
the same run, so an older build serves as the peer. Figures only.

Run under tests/support/with-xvfb (bench/render/run does), with VYR_TEST_BINARY_DIR set
to a folder for scratch and VYR_COVER_EXE to cover_window.exe.

Usage: window_cost.py [--seconds S] [--settle S] [--memory MINUTES] LABEL=EXE...
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "app"))

from launcher_env import (Failure, Launcher, Window, env, is_gold, pixel, scratch, tile_of,  # noqa: E402
                          wait_until, remove_scratch, WINE_RUN)

TICKS = os.sysconf("SC_CLK_TCK")
GEAR = (912, 23)
MINIMIZE = (952, 23)
# Nothing answers on the discard port: the run fails at once and RETRY stays on screen.
NOWHERE = "http://127.0.0.1:9/"


def cpu_seconds(pid):
    """User and system time of a process, all its threads, in seconds."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def helpers():
    """This run's wineserver (its prefix) and Xvfb (a child of one of our ancestors)."""
    ancestors = set()
    pid = os.getpid()
    while pid > 1:
        ancestors.add(pid)
        with open("/proc/%d/stat" % pid) as f:
            pid = int(f.read().rsplit(")", 1)[1].split()[1])
    found = {}
    prefix = os.environ.get("VYR_WINEPREFIX", "")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            comm = stat[stat.index("(") + 1:stat.rindex(")")]
            parent = int(stat.rsplit(")", 1)[1].split()[1])
            if comm == "Xvfb" and parent in ancestors:
                found["Xvfb"] = int(entry)
            elif comm.startswith("wineserver"):
                with open("/proc/%s/environ" % entry, "rb") as f:
                    environ = f.read().split(b"\0")
                if ("WINEPREFIX=" + prefix).encode() in environ:
                    found["wineserver"] = int(entry)
        except (OSError, ValueError):
            continue
    return found


def share(pid, seconds):
    """CPU share in % of one core of pid and of the run's helpers over seconds."""
    others = helpers()
    before = {name: cpu_seconds(p) for name, p in others.items()}
    start = cpu_seconds(pid)
    began = time.monotonic()
    time.sleep(seconds)
    span = time.monotonic() - began
    result = {"launcher": 100 * (cpu_seconds(pid) - start) / span}
    for name, p in others.items():
        result[name] = 100 * (cpu_seconds(p) - before[name]) / span
    return result


def describe(figures):
    main = "%6.1f%%" % figures["launcher"]
    rest = ", ".join("%s %.1f%%" % (k, v) for k, v in sorted(figures.items()) if k != "launcher")
    return "%s of one core  (%s)" % (main, rest)


def panel_open(picture):
    return any(is_gold(pixel(picture, (tile_of(i)[0] + tile_of(i)[2]) / 2, 392)) for i in range(9))


def measure(label, exe, args):
    install = scratch("window-cost-" + label)
    launcher = Launcher(install, exe=exe)
    began = time.monotonic()
    launcher.start("--url", NOWHERE, "--lang=en")
    window = Window(timeout=60)
    first = time.monotonic() - began - 0.3  # Window() waits 0.3 s after the first picture
    launcher.wait_log("ERROR: ", timeout=30)
    pid = launcher.process.pid
    rows = [("start to the first drawn picture", "%.2f s" % first)]

    time.sleep(args.settle)
    rows.append(("at rest, Failed with RETRY, %g s" % args.seconds, describe(share(pid, args.seconds))))

    probe = os.path.join(install, "panel.png")
    window.move_to(*GEAR)
    clicked = time.monotonic()
    subprocess.run(["xdotool", "click", "1"], check=True)
    window.picture_until(probe, panel_open, "the settings panel", timeout=30)
    rows.append(("gear click to the panel on screen", "%.2f s" % (time.monotonic() - clicked)))
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    window.move_to(300, 380)

    if args.memory:
        time.sleep(60)
        start_kib = rss_kib(pid)
        samples = []
        for minute in range(1, int(args.memory)):
            time.sleep(60)
            samples.append(rss_kib(pid))
            print("  [%s] memory after %d min: %.1f MB (%+.2f MB since minute 1)"
                  % (label, minute + 1, samples[-1] / 1024, (samples[-1] - start_kib) / 1024), flush=True)
        growth = (samples[-1] - start_kib) / 1024 if samples else 0
        rows.append(("memory growth, minute 1 to %g" % args.memory,
                     "%+.2f MB (%.1f MB at minute 1)" % (growth, start_kib / 1024)))

    cover = subprocess.Popen([WINE_RUN, env("VYR_COVER_EXE")], stdin=subprocess.DEVNULL)
    try:
        time.sleep(args.settle)
        rows.append(("covered by another window, %g s" % args.seconds, describe(share(pid, args.seconds))))
    finally:
        cover.terminate()
        cover.wait(20)
    time.sleep(1)

    window.click(*MINIMIZE)
    time.sleep(args.settle)
    rows.append(("minimized, %g s" % args.seconds, describe(share(pid, args.seconds))))
    rows.append(("resident memory at the end", "%.1f MB" % (rss_kib(pid) / 1024)))

    launcher.process.terminate()
    launcher.wait(20)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--memory", type=float, default=0, help="minutes of rest to watch the memory over")
    parser.add_argument("launchers", nargs="+", help="LABEL=EXE")
    args = parser.parse_args()
    # The first Wine program of a prefix makes it: not part of any launcher's start.
    subprocess.run([WINE_RUN, env("VYR_COVER_EXE"), "1"], stdin=subprocess.DEVNULL, check=True)
    results = []
    for item in args.launchers:
        label, exe = item.split("=", 1)
        try:
            results.append((label, measure(label, os.path.abspath(exe), args)))
        except Failure as failure:
            print("%s: %s" % (label, failure), flush=True)
            return 1
    print("\nThe launcher window under Wine and Xvfb (software rendering), 96 DPI:")
    for index in range(max(len(rows) for _, rows in results)):
        name = next(rows[index][0] for _, rows in results if index < len(rows))
        print("  %s" % name)
        for label, rows in results:
            if index < len(rows):
                print("    %-12s %s" % (label, rows[index][1]))
    remove_scratch()
    return 0


if __name__ == "__main__":
    sys.exit(main())
