#!/usr/bin/python3
"""The demo's last act (scripts/demo): the real VyrPatcher.exe under Wine brings the
demo install up to date on the screen, and PLAY starts the demo game client.

Usage: demo_window.py INSTALL_DIR LAUNCHER_EXE PICTURE_DIR PATCH
Needs $DISPLAY (the user's, or Xvfb's through tests/support/with-xvfb) and
$VYR_WINEPREFIX. Prints each step and the path of every picture it takes.
"""

import os
import sys
import time

from launcher_env import Failure, Launcher, Window, log, same_text, wait_until

PLAY = (878, 518)
BUTTON_LABEL = (782, 480, 974, 556)


def main():
    install, exe, pictures, patch = sys.argv[1:5]
    os.makedirs(pictures, exist_ok=True)
    launcher = Launcher(install, exe=exe)
    before = launcher.log()
    taken = []

    def picture(window, name, until=None):
        path = os.path.join(pictures, "%02d-%s.png" % (len(taken) + 1, name))
        shown = window.picture_until(path, until, name) if until else window.picture(path)
        taken.append(path)
        log("   picture: " + path)
        return shown

    log("   starting %s (display %s)" % (launcher.exe, os.environ.get("DISPLAY")))
    launcher.start()
    window = Window(timeout=60)
    picture(window, "started")
    done = "up to date with patch %s" % patch
    deadline = time.monotonic() + 240
    while done not in launcher.log():
        if time.monotonic() > deadline:
            raise Failure("the launcher did not finish; its log:\n" + launcher.log())
        if len(taken) < 8:
            picture(window, "updating")
        time.sleep(1)
    time.sleep(1)
    ready = picture(window, "ready")
    log("   the launcher's log of this run:")
    for line in launcher.log()[len(before):].splitlines():
        log("     " + line)

    ticket_file = launcher.data("patcher_ticket.txt")
    log("   clicking PLAY")
    window.click(*PLAY)
    launcher.wait_log("game started", timeout=10)
    if os.path.exists(ticket_file):
        log("   the launcher started VyrClient.exe --patched=%s" % open(ticket_file).read())
    else:
        log("   the launcher started VyrClient.exe with its ticket (already taken by the client)")
    picture(window, "starting", lambda p: not same_text(p, ready, BUTTON_LABEL))
    # The demo client removes the ticket file once it has accepted the ticket.
    wait_until(lambda: not os.path.exists(ticket_file), 20, "the demo client to accept its ticket")
    log("   the demo client accepted the ticket (data/patcher_ticket.txt is used up)")
    wait_until(lambda: not window.exists(), 20, "the launcher to close after the game start")
    code = launcher.wait(20)
    log("   the launcher closed itself after the game start (exit code %d)" % code)
    if code != 0:
        raise Failure("the launcher ended with %d" % code)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print("demo window: %s" % failure, file=sys.stderr)
        sys.exit(1)
