#!/usr/bin/env python3
"""Samples how many bytes a download has moved over time and reports the average rate
over every 10 s window of it, as a share of the limit.

  rate_windows.py json LIMIT -- CMD...   runs CMD (vyr-update --progress=json) and stamps
                                         each JSON line as it arrives
  rate_windows.py file LIMIT FILE -- CMD...  runs CMD and samples FILE's size every 50 ms

Prints: windows, lowest and highest 10 s average in % of LIMIT, and the whole average.
"""
import json
import os
import subprocess
import sys
import time

WINDOW = 10.0


def rate_at(samples, t):
    """Bytes moved at time t, read off the samples by linear interpolation."""
    lo, hi = 0, len(samples) - 1
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if samples[mid][0] <= t:
            lo = mid
        else:
            hi = mid
    (t0, b0), (t1, b1) = samples[lo], samples[hi]
    if t1 == t0:
        return b1
    return b0 + (b1 - b0) * (t - t0) / (t1 - t0)


def report(samples, limit):
    # From the first byte to the last: the connection set-up and the install after the
    # last byte are not part of the throttled stretch.
    moving = [s for s in samples if s[1] > 0]
    if len(moving) < 2:
        print("no download seen")
        return 1
    last_bytes = moving[-1][1]
    end = next(t for t, b in moving if b >= last_bytes)
    start = moving[0][0]
    averages = []
    t = start
    while t + WINDOW <= end:
        averages.append((rate_at(moving, t + WINDOW) - rate_at(moving, t)) / WINDOW)
        t += 0.1
    whole = (last_bytes - moving[0][1]) / (end - start)
    if not averages:
        print("shorter than one window (%.1f s)" % (end - start))
        return 1
    print("%d windows over %.1f s: 10 s average %.1f%% to %.1f%% of the limit, whole %.1f%%"
          % (len(averages), end - start, 100 * min(averages) / limit, 100 * max(averages) / limit,
             100 * whole / limit))
    return 0


def main():
    mode, limit = sys.argv[1], float(sys.argv[2])
    rest = sys.argv[3:]
    samples = []
    if mode == "json":
        command = rest[rest.index("--") + 1:]
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        for line in proc.stdout:
            now = time.monotonic()
            record = json.loads(line)
            if record["phase"] == "downloading":
                samples.append((now, record["bytes"]))
        if proc.wait() != 0:
            print("failed: %s" % " ".join(command))
            return 1
    else:
        path = rest[0]
        command = rest[rest.index("--") + 1:]
        proc = subprocess.Popen(command)
        while proc.poll() is None:
            try:
                samples.append((time.monotonic(), os.path.getsize(path)))
            except OSError:
                pass
            time.sleep(0.05)
        if proc.returncode != 0:
            print("failed: %s" % " ".join(command))
            return 1
        samples.append((time.monotonic(), os.path.getsize(path)))
    return report(samples, limit)


if __name__ == "__main__":
    sys.exit(main())
