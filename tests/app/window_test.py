#!/usr/bin/python3
"""Window tests of the real VyrPatcher.exe under Wine and Xvfb, against the test servers.

Usage (ctest runs each case under with-servers and with-xvfb):
  window_test.py pictures [OUT_DIR]   screenshot mode: every state in four languages and
                                      the settings panel, checked at chosen pixels
  window_test.py play                 PLAY starts the client with the ticket; the window
                                      closes 1.1 s later
  window_test.py enter                Enter does nothing while downloading, starts the
                                      demo client once ready
  window_test.py retry                RETRY clicked the moment a download fails runs again;
                                      Enter never retries; the close button
  window_test.py settings             gear, German flag, Cancel, Escape, Save
  window_test.py during_download      Repair during a run says it waits; closing leaves a
                                      .part that the next start resumes
  window_test.py pause_news_offline   eight news items in pages; PAUSE holds the download and
                                      RESUME goes on from its offsets; a long file name in a
                                      failure; with the server away PLAY of a whole install,
                                      only RETRY for one that changed
  window_test.py keys_limit_repair    Repair during a download runs after it; the download
                                      limit saved in the launcher's file; eight quick clicks
                                      on a slider; Tab, Space and Enter; why the game did not
                                      start
  window_test.py placement            at 200% on a 1920 x 1080 screen the window fits the
                                      work area; a second start in folder B raises B's
                                      window, not folder A's
  window_test.py chunks               an edited 3 MiB pack updated by chunks: the bar counts
                                      the few KB that travel, the pack comes out exact
  window_test.py window               dragging by the header, not below it
  window_test.py instances            one launcher per folder, also through a path in
                                      other letter case; a folder vyr-update is updating, another drive or "\\\\?\\"
  window_test.py self_update          an old launcher replaces itself and restarts
  window_test.py self_update_minimized   the same while the window is minimized
  window_test.py self_update_covered     the same while another window covers it
  window_test.py self_update_broken   the new launcher exits at once: the old one puts
                                      itself back, the game is playable, and the failed
                                      release is not fetched again
"""

import glob
import hashlib
import os
import re
import shutil
import subprocess
import time

import numpy as np

from launcher_env import (ACTION_BODY, FAILED_STATUS_LINE, STATUS_LINE, Failure, Launcher,
                          Server, Window, check, deterministic_bytes, env, ink, ink_extent, red_ink, is_dark,
                          is_filled, is_gold, is_red, wine,
                          launcher_windows, load_picture, log, main, make_game, mirrored, pixel, read, same_text,
                          scratch, tile_of, wait_until, windows_path, write, xdotool, WINE_RUN)

LANGUAGES = {"en": 0, "de": 1, "ar": 6, "ru": 8}
PLAY = (878, 518)
GEAR = (912, 23)
CLOSE = (992, 23)
MINIMIZE = (952, 23)
CANCEL = (657, 503)
SAVE = (799, 503)
REPAIR = (706, 318)
CLOSE_CROSS = (864, 88)
WINDOWED = (321, 172)
SHADOWS = (304, 292)
BIG_PACK = 1048576
NOTICE_BOX = (182, 56, 842, 90)


def tile_centre(language):
    left, top, right, bottom = tile_of(language)
    return (left + right) / 2, (top + bottom) / 2


def ready_install(name, client=None):
    """A published patch and a launcher whose install is up to date with it."""
    server = Server(name)
    server.publish(make_game(scratch(name + "-game"), client=client))
    launcher = Launcher(scratch(name + "-install"))
    return server, launcher


# ---- Screenshot mode ------------------------------------------------------------------------

def state_servers(work):
    """One served folder per state, each with the faults that hold the launcher there."""
    game = make_game(os.path.join(work, "game"), packs=(("pack/big.vpak", BIG_PACK),))
    servers = {}
    for state in ("connecting", "downloading", "ready", "failed_download"):
        servers[state] = Server("shots-" + state)
        servers[state].publish(game)
    servers["failed"] = Server("shots-failed")  # nothing published: the manifest is a 404
    servers["connecting"].set_faults([{"path": "manifest.vyr", "stall_headers": 60}])
    # 20 kB/s: the pack takes 50 s, so the picture shows it part of the way.
    servers["downloading"].set_faults([{"path": "files/*", "rate": 20000}])
    # 400000 bytes, then the server refuses the rest: a failed download with a red fill.
    servers["failed_download"].set_faults([{"path": "files/*", "rate": 200000, "drop_after": 400000, "times": 1},
                                           {"path": "files/*", "status": 404}])
    return game, servers


def take_pictures(jobs, parallel=3):
    """jobs: (picture path, server, launcher arguments, delay, client preinstalled)."""
    pending = list(jobs)
    running = []
    retried = {}
    while pending or running:
        while pending and len(running) < parallel:
            path, server, args, delay, game = pending.pop(0)
            install = scratch("pictures-" + os.path.splitext(os.path.basename(path))[0])
            if game:  # the client is in place already, so only the pack downloads
                shutil.copy(os.path.join(game, "VyrClient.exe"), install)
            launcher = Launcher(install).start("--url", server.url, "--shot=" + windows_path(path),
                                               "--shot-after=%g" % delay, *args)
            running.append((launcher, path, delay))
        launcher, path, delay = running.pop(0)
        code = launcher.wait(delay + 60)
        if code < 0 and not retried.get(path):
            # A signal ended Wine's own process (seen once in many runs: a double free in
            # the host's libraries while the process ended): take that picture again.
            log("the screenshot run for %s was ended by signal %d; once more" % (path, -code))
            retried[path] = True
            pending.insert(0, next(job for job in jobs if job[0] == path))
            continue
        check(code == 0, "the screenshot run for %s ended with %d; log:\n%s" % (path, code, launcher.log()))
        check(os.path.exists(path), "no picture at %s; log:\n%s" % (path, launcher.log()))


def check_state_picture(state, language, picture):
    """Chosen pixels of a state; x positions are the left-to-right layout's, mirrored
    for Arabic (where the bar fills from the right and the button sits at the left)."""
    where = "%s in %s" % (state, language)
    m = lambda box: mirrored(box, language)
    body = pixel(picture, *m(ACTION_BODY))
    bar = lambda x: pixel(picture, *m((x, 513)))
    if state in ("connecting", "downloading"):
        check(not is_red(body) and is_dark(body, 60), "%s: the action button is not busy: %s" % (where, body))
    else:
        check(is_red(body), "%s: the action button body is not red: %s" % (where, body))
    if state == "downloading":
        check(is_filled(bar(41 + 698 * 0.02)), "%s: no fill at 2%%: %s" % (where, bar(41 + 698 * 0.02)))
        check(is_dark(bar(41 + 698 * 0.8)), "%s: the fill is at 80%%: %s" % (where, bar(41 + 698 * 0.8)))
        check(ink(picture, m((650, 474, 740, 498))).sum() > 20, "%s: no percentage" % where)
    if state == "ready":
        check(is_filled(bar(700)), "%s: the bar is not full: %s" % (where, bar(700)))
    if state in ("connecting", "failed"):
        check(not is_filled(bar(45)) or not is_filled(bar(700)), "%s: a fill where none belongs" % where)
    if state == "failed_download":
        check(is_red(bar(60)), "%s: no red fill: %s" % (where, bar(60)))
        check(not is_filled(bar(60)) or is_red(bar(60)), "%s: a gold fill in Failed" % where)
    box = m(FAILED_STATUS_LINE if state.startswith("failed") else STATUS_LINE)
    if not state.startswith("failed"):
        check(ink(picture, box).sum() > 100, "%s: no text in the status line" % where)
    else:
        check(red_ink(picture, box).sum() > 50, "%s: the failure text is not in the error colour" % where)
    # The emblem's gold frame in the header's corner: at the left, or at the right in Arabic.
    check(is_gold(pixel(picture, *m((33, 8)))), "%s: the emblem is not in its corner" % where)


def check_settings_picture(language, picture):
    where = "settings in %s" % language
    selected = LANGUAGES[language]
    for index in range(9):
        left, top, right, _ = mirrored(tile_of(index), language)
        edge = pixel(picture, (left + right) / 2, top)
        if index == selected:
            check(is_gold(edge), "%s: tile %d has no gold outline: %s" % (where, index, edge))
        else:
            check(not is_gold(edge), "%s: tile %d is outlined in gold: %s" % (where, index, edge))
    # The main screen beneath is dimmed: the PLAY button's body is far darker than its red.
    body = pixel(picture, *mirrored(ACTION_BODY, language))
    check(max(body) < 90, "%s: the main screen is not dimmed under the panel: %s" % (where, body))
    check(ink(picture, mirrored((160, 76, 660, 106), language), 120).sum() > 100, "%s: no panel title" % where)
    # The close cross and Save where this language puts them: Save left of Cancel in Arabic.
    check(ink(picture, mirrored((846, 72, 882, 104), language), 120).sum() > 5, "%s: no close cross" % where)
    save_edge = pixel(picture, *mirrored((799, 486), language))
    check(is_gold(save_edge), "%s: Save's gold frame is not where it belongs: %s" % (where, save_edge))


def pictures(out_dir=None):
    work = scratch("pictures")
    out = out_dir or os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    game, servers = state_servers(work)
    states = (("connecting", 2, False), ("downloading", 3, True), ("ready", 4, False),
              ("failed", 2, False))
    jobs = []
    for state, delay, preinstalled in states:
        for language in LANGUAGES:
            jobs.append((os.path.join(out, "%s-%s.png" % (state, language)), servers[state],
                         ["--lang=" + language], delay, game if preinstalled else None))
    for language in LANGUAGES:
        jobs.append((os.path.join(out, "settings-%s.png" % language), servers["ready"],
                     ["--lang=" + language, "--shot-settings"], 2, None))
    jobs.append((os.path.join(out, "failed_download-en.png"), servers["failed_download"],
                 ["--lang=en"], 6, game))
    take_pictures(jobs)

    for state, _, _ in states:
        extents = {}
        for language in LANGUAGES:
            picture = load_picture(os.path.join(out, "%s-%s.png" % (state, language)))
            check(picture.shape[:2] == (600, 1024), "picture of %s is %s" % (state, picture.shape))
            check_state_picture(state, language, picture)
            if state == "failed":
                extents[language] = ink_extent(picture, mirrored(FAILED_STATUS_LINE, language), red_ink)
            else:
                extents[language] = ink_extent(picture, mirrored(STATUS_LINE, language))
            log("%-12s %s: status text spans %s" % (state, language, extents[language]))
        check(len(set(extents.values())) == len(extents),
              "%s: two languages show the same status line: %s" % (state, extents))
    check_state_picture("failed_download", "en",
                        load_picture(os.path.join(out, "failed_download-en.png")))
    for language in LANGUAGES:
        check_settings_picture(language, load_picture(os.path.join(out, "settings-%s.png" % language)))
    log("pictures in " + out)


# ---- Input, as a person gives it ---------------------------------------------------------------

def assert_closes_after_game_start(launcher, window, started_at):
    wait_until(lambda: not window.exists() or launcher.process.poll() is not None, 10,
               "the window to close after the game start")
    closed_after = time.monotonic() - started_at
    log("exit code now: %s" % launcher.process.poll())
    log("the window closed %.2f s after the start" % closed_after)
    check(closed_after >= 0.9, "the window closed too soon after the start: %.2f s" % closed_after)
    # Generous, for a busy machine: only a launcher that waits far too long fails here.
    check(closed_after < 10, "the window closed too late after the start: %.2f s" % closed_after)
    # The launcher's own decision, free of the seconds Wine spends destroying a window
    # without a window manager: 1.1 s on the steady clock, not on the animation's clock
    # (which ran up to three times slower when frames were slow).
    decided = re.search(r"closing the window (\d+) ms after the game start", launcher.log())
    check(decided is not None, "the launcher did not log when it closed")
    log("the launcher decided to close %s ms after the game start" % decided.group(1))
    check(1000 <= int(decided.group(1)) < 2500,
          "the launcher closed %s ms after the game start, not 1.1 s" % decided.group(1))
    check(launcher.wait(10) == 0, "the launcher did not exit with 0")


def play():
    _, launcher = ready_install("play", client=env("VYR_LAUNCH_RECORDER_EXE"))
    launcher.start("--url", Server("play").url)
    launcher.wait_log("up to date with patch 1")
    window = Window()

    # Without its client PLAY fails: a log line, the error notice, no ticket left behind,
    # and the launcher stays ready for another try.
    client = os.path.join(launcher.install, "VyrClient.exe")
    os.rename(client, client + ".away")
    for attempt in (1, 2):
        window.click(*PLAY)
        launcher.wait_log("cannot start ", count=attempt, timeout=10)
        window.picture_until(os.path.join(launcher.install, "notice-%d.png" % attempt),
                             lambda p: red_ink(p, NOTICE_BOX).sum() > 30, "the error notice")
        check(not os.path.exists(launcher.data("patcher_ticket.txt")), "a ticket after a failed start")
    check(launcher.log().rstrip().endswith("VyrClient.exe (2)"), "not the missing client's code:\n" + launcher.log())
    os.rename(client + ".away", client)

    window.click(*PLAY)
    started_at = time.monotonic()
    record = wait_until(lambda: read(os.path.join(launcher.install, "started.txt")), 10,
                        "the client's record of its start")
    ticket = read(launcher.data("patcher_ticket.txt"))
    check(len(ticket) == 32 and all(c in "0123456789abcdef" for c in ticket), "ticket file: %r" % ticket)
    command_line = record.splitlines()[0]
    log("client command line: " + command_line)
    check(command_line.endswith(" --patched=" + ticket),
          "the command line does not end in --patched= and the ticket: %r" % command_line)
    check(command_line.startswith('"') and command_line.lower().endswith(
        'vyrclient.exe" --patched=' + ticket), "not the quoted client path: %r" % command_line)
    check("game started" in launcher.log(), "no 'game started' in the log")
    check(ticket not in launcher.log(), "the ticket is in the log")
    check("language=en" in read(launcher.data("client_settings.cfg")),
          "the settings file did not get the launcher's language")
    assert_closes_after_game_start(launcher, window, started_at)


def enter():
    server, launcher = ready_install("enter")
    # A long pause in every file keeps the run in Downloading while Enter is pressed,
    # however slowly the window answers on a busy machine.
    server.set_faults([{"path": "files/*", "stall_after": 100000, "stall": 15}])
    launcher.start("--url", server.url)
    launcher.wait_log("downloading ")
    window = Window()
    window.click(300, 380)  # the title: focus without a control
    window.key("Return")
    time.sleep(0.5)
    check("game started" not in launcher.log() and "cannot start" not in launcher.log(),
          "Enter did something during the download")
    check(not os.path.exists(launcher.data("patcher_ticket.txt")), "a ticket during the download")
    check("up to date" not in launcher.log(), "the download ended before Enter was pressed")
    launcher.wait_log("up to date with patch 1", timeout=60)
    window.key("Return")
    started_at = time.monotonic()
    launcher.wait_log("game started", timeout=5)
    # The demo client takes the ticket file away once it has accepted the ticket.
    wait_until(lambda: not os.path.exists(launcher.data("patcher_ticket.txt")), 10,
               "the demo client to accept its ticket")
    check("cannot start" not in launcher.log(), "the start failed")
    assert_closes_after_game_start(launcher, window, started_at)


def retry():
    server = Server("retry")
    packs = [("pack/p%d.vpak" % i, 8 * 1048576) for i in range(3)] + [("pack/z.vpak", 100000)]
    game = make_game(scratch("retry-game"), packs=packs)
    bad = hashlib.sha256(read(os.path.join(game, "pack", "z.vpak"), "rb")).hexdigest()
    # z.vpak, the last file, is refused a moment after the big packs have come, while their
    # flushes may still run; twice, so that the run RETRY starts fails again.
    server.set_faults([{"path": "files/" + bad, "times": 2, "delay": 0.3, "status": 404}])
    server.publish(game)
    launcher = Launcher(scratch("retry-install"))
    launcher.start("--url", server.url)
    window = Window()
    # The moment the failure shows, RETRY is taken: the pointer waits on the button and
    # clicks as soon as a picture shows it.
    window.move_to(*PLAY)
    window.picture_until(os.path.join(launcher.install, "failed.png"),
                         lambda p: is_red(pixel(p, *ACTION_BODY)), "the RETRY button", timeout=90, pause=0)
    xdotool("click", "1")
    launcher.wait_log("update started", count=2, timeout=5)
    launcher.wait_log("ERROR: ", count=2)
    window.picture_until(os.path.join(launcher.install, "failed-again.png"),
                         lambda p: is_red(pixel(p, *ACTION_BODY)), "the RETRY button after the retry")
    window.click(300, 380)  # focus without a control
    window.key("Return")  # Enter never retries
    time.sleep(1)
    check(launcher.log().count("update started") == 2, "Enter retried the failed run")
    window.click(*PLAY)
    launcher.wait_log("update started", count=3, timeout=5)
    launcher.wait_log("up to date with patch 1")
    check("repair started" not in launcher.log(), "RETRY started a repair run")
    window.picture_until(os.path.join(launcher.install, "ready.png"),
                         lambda p: is_filled(pixel(p, 700, 513)), "a full bar after the retry")
    window.click(*CLOSE)
    check(launcher.wait(10) == 0, "the close button did not end the launcher with 0")
    check(not window.exists(), "the window is still there")


def panel_selects(language, layout="en"):
    """The settings panel is open with the tile of language outlined in gold, the tiles
    laid out as the language layout shows them (mirrored for "ar")."""
    def test(picture):
        return all(is_gold(pixel(picture, *mirrored((tile_centre(i)[0], 392), layout))) == (i == language)
                   for i in range(9))
    return test


def settings():
    _, launcher = ready_install("settings")
    settings_file = launcher.data("client_settings.cfg")
    write(settings_file, "fov=95\n# the game's own comment\nwindow_mode=maximized\nvsync=1\n")
    launcher.start("--url", Server("settings").url, "--lang=en")
    launcher.wait_log("up to date with patch 1")
    window = Window()
    path = lambda name: os.path.join(launcher.install, name + ".png")
    english = window.picture(path("main-en"))
    title = (160, 76, 660, 106)
    shows_english = lambda p: same_text(p, english, STATUS_LINE) and not is_gold(
        pixel(p, tile_centre(0)[0], 392))

    window.click(*GEAR)
    panel = window.picture_until(path("panel-en"), panel_selects(0), "the panel with English selected")
    window.click(*tile_centre(1))
    german = window.picture_until(path("panel-de"), panel_selects(1), "the German tile selected")
    check(not same_text(panel, german, title),
          "the panel's title did not change with the German flag")
    window.click(*CANCEL)
    window.picture_until(path("cancelled"), shows_english, "English again after Cancel")

    window.click(*GEAR)
    window.picture_until(path("panel-en-2"), panel_selects(0), "the panel opened again in English")
    window.click(*tile_centre(1))
    window.picture_until(path("panel-de-2"), panel_selects(1), "the German tile selected again")
    window.key("Escape")
    window.picture_until(path("escaped"), shows_english, "English again after Escape")

    # Arabic lays the panel out as its mirror image, and the clicks follow: its tile is
    # selected where the mirror puts it, and the close cross is at the top left.
    window.click(*GEAR)
    window.picture_until(path("panel-en-ar"), panel_selects(0), "the panel opened for Arabic")
    window.click(*tile_centre(6))
    window.picture_until(path("panel-ar"), panel_selects(6, "ar"), "the Arabic tile selected, the panel mirrored")
    window.click(*mirrored(CLOSE_CROSS, "ar"))
    window.picture_until(path("crossed"), shows_english, "English again after the mirrored close cross")
    check(read(settings_file).startswith("fov=95\n"), "Cancel, Escape or the cross wrote the settings file")

    window.click(*GEAR)
    window.picture_until(path("panel-en-3"), panel_selects(0), "the panel opened a third time")
    window.click(*tile_centre(1))
    window.picture_until(path("panel-de-3"), panel_selects(1), "the German tile selected a third time")
    window.key("Return")  # Enter does nothing while the panel is open
    time.sleep(1)
    check("game started" not in launcher.log() and panel_selects(1)(window.picture(path("enter"))),
          "Enter acted while the settings panel was open")
    window.click(*WINDOWED)
    window.click(*SHADOWS)
    window.click(*SAVE)
    wait_until(lambda: "language=de" in read(settings_file), 8, "Save to write the settings file")
    panel_open = lambda p: any(is_gold(pixel(p, tile_centre(i)[0], 392)) for i in range(9))
    saved = window.picture_until(path("saved"), lambda p: ink(p, NOTICE_BOX).sum() > 50 and not panel_open(p),
                                 "the notice after Save, the panel closed")
    check(not same_text(saved, english, STATUS_LINE), "Save did not keep German")
    lines = read(settings_file).split("\n")
    log("settings file after Save: %r" % lines)
    check(lines[0] == "fov=95" and lines[1] == "# the game's own comment",
          "the game's own lines were not kept in place")
    for expected in ("language=de", "window_mode=windowed", "shadows_enabled=0", "vsync=1"):
        check(expected in lines, "%s missing after Save" % expected)
    window.click(*CLOSE)
    check(launcher.wait(10) == 0, "the close button did not end the launcher")


def during_download():
    server, launcher = ready_install("download")
    # Slow enough that the run is still downloading when Repair is clicked, even on a
    # loaded machine where opening the panel and taking its picture take seconds.
    server.set_faults([{"path": "files/*", "rate": 25000}])
    launcher.start("--url", server.url)
    launcher.wait_log("downloading ")
    window = Window()
    window.click(*GEAR)
    window.picture_until(os.path.join(launcher.install, "panel.png"), panel_selects(0), "the panel")
    window.click(*REPAIR)
    # Repair waits for the run: the panel closes with a notice that says so.
    panel_open = lambda p: any(is_gold(pixel(p, tile_centre(i)[0], 392)) for i in range(9))
    window.picture_until(os.path.join(launcher.install, "repair.png"),
                         lambda p: not panel_open(p) and ink(p, NOTICE_BOX).sum() > 50,
                         "the panel closed with the notice that Repair waits")
    check("repair started" not in launcher.log(), "Repair started a run during a run")

    part = lambda: [p for p in glob.glob(os.path.join(launcher.install, "**", "*.part"), recursive=True)
                    if os.path.getsize(p) > 0]
    wait_until(part, 20, "a partial download")
    window.click(*CLOSE)
    check(launcher.wait(10) == 0, "closing during the download did not end the launcher with 0")
    parts = part()
    check(parts, "closing removed the partial download")
    kept = os.path.getsize(parts[0])
    log("closed with %d bytes in %s" % (kept, os.path.basename(parts[0])))

    server.set_faults([])
    again = Launcher(launcher.install).start("--url", server.url)
    again.wait_log("up to date with patch 1")
    ranges = [r[2] for r in server.requests() if "/files/" in r[1] and r[2] != "-"]
    log("range requests: %s" % ranges)
    check(any(r.startswith("bytes=") and int(r[6:].split("-")[0]) > 0 for r in ranges),
          "the second start did not resume the partial download")
    check(not part(), "a partial file is left after the update")
    Window().click(*CLOSE)
    check(again.wait(10) == 0, "the second launcher did not close")


def chunks():
    name = "chunks"
    old = make_game(scratch(name + "-old"), packs=(("pack/base.vpak", 3 * BIG_PACK),))
    pack = read(os.path.join(old, "pack", "base.vpak"), "rb")
    edited = pack[:1000000] + deterministic_bytes(4096, 7) + pack[1004096:2000000] + \
        deterministic_bytes(2048, 8) + pack[2000000:]
    new = make_game(scratch(name + "-game"), packs=())
    write(os.path.join(new, "pack", "base.vpak"), edited)
    server = Server(name)
    server.publish(new, version=2)
    # The install holds the old pack, as any launcher left it.
    launcher = Launcher(scratch(name + "-install"))
    shutil.copytree(old, launcher.install, dirs_exist_ok=True)
    server.set_faults([{"path": "files/*", "rate": 15000}])
    launcher.start("--url", server.url)
    launcher.wait_log("downloading ")
    window = Window()
    # Counted as the bytes that travel, a tenth of the bar fills within a second or two; as
    # the 3 MiB of the pack it would take over twenty seconds at this rate.
    bar_at = lambda picture, share: pixel(picture, 41 + 698 * share, 513)
    window.picture_until(os.path.join(launcher.install, "chunks.png"),
                         lambda picture: is_filled(bar_at(picture, 0.1)), "a tenth of the bar", timeout=10)
    launcher.wait_log("up to date with patch 2")
    check(read(os.path.join(launcher.install, "pack", "base.vpak"), "rb") == edited, "the pack is not the new one")
    check(" rebuilt by chunks: " in launcher.log(), "the pack was not rebuilt by chunks:\n" + launcher.log())
    blob = "/files/" + hashlib.sha256(edited).hexdigest()
    ranges = [r[2] for r in server.requests() if r[1].endswith(blob)]
    log("requests for the pack: %s" % ranges)
    check(ranges and all(r.startswith("bytes=") for r in ranges), "the pack was fetched whole")
    Window().click(*CLOSE)
    check(launcher.wait(10) == 0, "the launcher did not close")


def window_case():
    _, launcher = ready_install("window")
    launcher.start("--url", Server("window").url)
    launcher.wait_log("up to date with patch 1")
    window = Window()
    x0, y0 = window.origin()
    window.drag(300, 24, 120, 80)
    x1, y1 = window.origin()
    log("dragged by the header from (%d, %d) to (%d, %d)" % (x0, y0, x1, y1))
    check(abs(x1 - x0 - 120) <= 8 and abs(y1 - y0 - 80) <= 8, "the header did not drag the window")
    window.drag(300, 60, 120, 80)
    x2, y2 = window.origin()
    check((x2, y2) == (x1, y1), "the window moved when dragged below the header: (%d, %d)" % (x2, y2))
    window.click(*CLOSE)
    check(launcher.wait(10) == 0, "the close button did not end the launcher")


def instances():
    base = scratch("instances")
    first = Launcher(os.path.join(base, "install"))
    first.start()  # no update address: it fails at once and stays open
    first.wait_log("ERROR: no update address")
    window = Window()
    second = Launcher(first.install).start()
    check(second.wait(20) == 0, "the second start did not exit with 0")
    # The same folder spelled otherwise: in other letter case, through a second drive
    # letter (a link in the prefix's dosdevices, as Wine maps drives) and with the
    # long-path prefix. Each start finds the first launcher and exits.
    drive = os.path.join(env("VYR_WINEPREFIX"), "dosdevices", "y:")
    if os.path.lexists(drive):
        os.remove(drive)
    os.symlink(base, drive)
    try:
        for spelling in (windows_path(os.path.join(base, "INSTALL", "VyrPatcher.exe")),
                         "Y:\\install\\VyrPatcher.exe", "\\\\?\\" + windows_path(first.exe)):
            other = Launcher(first.install).start(exe_path=spelling)
            check(other.wait(20) == 0, "the start through %s did not exit with 0" % spelling)
    finally:
        os.remove(drive)
    # After a self-update the new launcher waits up to 10 s for the old one to let go of
    # the folder; one that stays gets the front and the new start gives up.
    waited_from = time.monotonic()
    updated = Launcher(first.install).start("--updated")
    check(updated.wait(40) == 0, "the start with --updated did not exit with 0")
    waited = time.monotonic() - waited_from
    log("the start with --updated gave up after %.1f s" % waited)
    check(waited >= 9.5, "the start with --updated did not wait for the running launcher")
    check(first.process.poll() is None and window.exists(), "the first launcher went away")
    check(len(launcher_windows()) == 1, "more than one launcher window: %s" % launcher_windows())
    check(first.log().count("update started") == 1, "a second launcher ran in the same folder")

    elsewhere = Launcher(os.path.join(base, "elsewhere")).start()
    wait_until(lambda: len(launcher_windows()) == 2, 20, "a launcher in another folder")
    for launcher in (first, elsewhere):
        launcher.wait_log("ERROR: no update address")
    close_all_windows()
    check(first.wait(10) == 0 and elsewhere.wait(10) == 0, "the launchers did not close")

    # While vyr-update holds the folder there is no window to hand over to: the start says
    # that another launcher is updating the game, and ends once that is read.
    busy = Server("instances-busy")
    busy.set_faults([{"path": "manifest.vyr", "stall_headers": 60}])
    tool = subprocess.Popen([WINE_RUN, env("VYR_UPDATE_EXE"), "--dir", windows_path(first.install), "--url", busy.url],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first.wait_log("update started", count=2)
        third = Launcher(first.install).start()
        dialog = Window(window_id=wait_until(lambda: (launcher_windows() or [None])[0], 30, "the busy notice"))
        notice = dialog.picture(os.path.join(base, "busy.png"))
        check(third.process.poll() is None, "the start ended before its notice was read")
        height, width = notice.shape[:2]
        dialog.click(width / 2, height - 15)  # OK, centred at the bottom
        check(third.wait(20) == 0, "the start on a busy folder did not exit with 0")
        check(first.log().count("update started") == 2, "a launcher ran in a folder being updated")
    finally:
        tool.kill()
        tool.wait()


def close_all_windows():
    """The windows lie on top of each other: close the top one, wait, then the next."""
    deadline = time.monotonic() + 60
    while launcher_windows():
        check(time.monotonic() < deadline, "the launcher windows did not close")
        count = len(launcher_windows())
        Window(window_id=launcher_windows()[-1]).click(*CLOSE)
        try:
            wait_until(lambda: len(launcher_windows()) < count, 5, "a launcher window to close")
        except Failure:
            log("a click on a close button was not taken; once more")


def self_update():
    server = Server("self-update")
    new_launcher = open(env("VYR_APP_EXE"), "rb").read() + b"\0another build of the launcher\0"
    game = make_game(scratch("self-update-game"), extra={"VyrPatcher.exe": new_launcher})
    server.publish(game)
    url = server.https_url if env("VYR_TEST_CA_TRUSTED") == "1" else server.url
    launcher = Launcher(scratch("self-update-install"))
    old = open(launcher.exe, "rb").read()
    launcher.start("--url", url)
    launcher.wait_log("patcher updated, restarting")
    check(launcher.wait(20) == 0, "the old launcher did not close after updating itself")
    check("the new launcher drew its first frame; closing this one" in launcher.log(),
          "the old launcher did not hear of the new one's first frame:\n" + launcher.log())
    # The player sees why the window closes: the old window drew the restart first.
    text = launcher.log()
    check(text.find("patcher updated, restarting") < text.find("the window shows the restart") <
          text.find("the new launcher drew its first frame"), "the restart was not drawn before closing:\n" + text)
    launcher.wait_log("up to date with patch 1")
    command_lines = subprocess.run(["ps", "-eo", "args"], stdout=subprocess.PIPE, text=True).stdout
    restarted = [line for line in command_lines.splitlines() if "VyrPatcher.exe" in line and "--updated" in line]
    log("restarted as: %s" % restarted)
    check(any('--url' in line and url in line for line in restarted),
          "the new launcher was not started with --updated and --url")
    check(open(launcher.exe, "rb").read() == new_launcher, "VyrPatcher.exe is not the new launcher")
    check(open(launcher.exe, "rb").read() != old, "the launcher did not change")
    wait_until(lambda: not glob.glob(os.path.join(launcher.install, "*.old.exe")), 10,
               "the new launcher to remove the old one")
    log_text = launcher.log()
    check(log_text.count("update started") == 2, "not two runs in the log:\n" + log_text)
    window = Window()
    window.click(*CLOSE)
    wait_until(lambda: not launcher_windows(), 10, "the new launcher to close")


def self_update_hidden(how):
    """The restart after a self-update happens also while nobody can see the window
    (minimized, or covered by another window), and the hidden window draws nothing."""
    name = "self-update-" + how
    server = Server(name)
    new_launcher = open(env("VYR_APP_EXE"), "rb").read() + b"\0another build of the launcher\0"
    server.publish(make_game(scratch(name + "-game"), extra={"VyrPatcher.exe": new_launcher}))
    # The manifest comes late, so the window is hidden before the update begins.
    server.set_faults([{"path": "manifest.vyr", "stall_headers": 12, "times": 1}])
    launcher = Launcher(scratch(name + "-install"))
    launcher.start("--url", server.url)
    window = Window()
    cover = None
    if how == "minimized":
        window.click(*MINIMIZE)
        # Without a window manager the minimized window stays mapped, but nothing is drawn
        # into it any more: two pictures a second apart are the same.
        def still():
            first = window.picture(os.path.join(launcher.install, "a.png"))
            time.sleep(1)
            return np.array_equal(first, window.picture(os.path.join(launcher.install, "b.png")))
        wait_until(still, 15, "the window to stop drawing")
    else:
        # A topmost window over the whole screen: what the launcher shows can no longer be
        # seen, so its pictures say nothing; the log says whether it drew the restart.
        cover = subprocess.Popen([WINE_RUN, env("VYR_COVER_EXE")], stdin=subprocess.DEVNULL)
        wait_until(lambda: xdotool("search", "--onlyvisible", "--name", "^cover$", check_result=False).strip(),
                   15, "the covering window")
    try:
        check("manifest 1 ok" not in launcher.log(), "the update began before the window was " + how)
        launcher.wait_log("patcher updated, restarting")
        check(launcher.wait(20) == 0, "the %s launcher did not close after updating itself" % how)
        check("the window shows the restart" not in launcher.log(), "the %s window drew a frame" % how)
    finally:
        if cover:
            cover.terminate()
            cover.wait(20)
    launcher.wait_log("up to date with patch 1")
    check(open(launcher.exe, "rb").read() == new_launcher, "VyrPatcher.exe is not the new launcher")
    Window().click(*CLOSE)
    wait_until(lambda: not launcher_windows(), 10, "the new launcher to close")


def self_update_broken():
    """A self-update to a release that ends at once with a failure code: the old launcher
    puts itself back, marks that release as failed for this install and goes on, with the
    game playable; the next start does not fetch the failed release again."""
    server = Server("self-update-broken")
    broken = open(env("VYR_BROKEN_LAUNCHER_EXE"), "rb").read()
    broken_hex = hashlib.sha256(broken).hexdigest()
    server.publish(make_game(scratch("self-update-broken-game"), client=env("VYR_LAUNCH_RECORDER_EXE"),
                             extra={"VyrPatcher.exe": broken}))
    launcher = Launcher(scratch("self-update-broken-install"))
    old = open(launcher.exe, "rb").read()
    launcher.start("--url", server.url)
    launcher.wait_log("patcher updated, restarting")
    launcher.wait_log("the new launcher exited with code 3 before its window drew its first frame; "
                      "putting this one back", timeout=30)
    launcher.wait_log("up to date with patch 1")
    check(launcher.process.poll() is None, "the old launcher closed")
    check(open(launcher.exe, "rb").read() == old, "VyrPatcher.exe is not the old launcher again")
    check(not glob.glob(os.path.join(launcher.install, "*.old.exe")), "an .old.exe is left")
    record = read(launcher.data("patcher_bad_launcher.txt"), "rb")
    check(record == b"version=1\r\nsha256=%s\r\n" % broken_hex.encode(), "the failed release is not recorded: %r" % record)
    window = Window()
    window.click(*PLAY)
    started_at = time.monotonic()
    wait_until(lambda: read(os.path.join(launcher.install, "started.txt")), 10, "the game to start")
    assert_closes_after_game_start(launcher, window, started_at)

    fetched = [r for r in server.requests() if r[1].endswith("/files/" + broken_hex)]
    check(len(fetched) == 1, "the failed release was fetched %d times" % len(fetched))
    launcher.start("--url", server.url)
    launcher.wait_log("up to date with patch 1", count=2)
    check("the launcher of patch 1 did not start here before; keeping the one in place" in launcher.log(),
          "the next start did not keep the old launcher:\n" + launcher.log())
    check(len([r for r in server.requests() if r[1].endswith("/files/" + broken_hex)]) == 1,
          "the failed release was fetched again")
    check(open(launcher.exe, "rb").read() == old, "the launcher changed on the next start")
    Window().click(*CLOSE)
    wait_until(lambda: not launcher_windows(), 10, "the launcher to close")

# ---- Players' controls ------------------------------------------------------------------

PAUSE = PLAY
RETRY_BESIDE_PLAY = (878, 576)
NEWS_FORWARD = (951, 426)
NEWS_BACK = (677, 426)
THIRD_NEWS_TITLE = (662, 332, 966, 354)
FIRST_NEWS_TITLE = (662, 140, 966, 162)


def text_lines(picture, box, mask=red_ink):
    """The bands of rows with ink in box: (top, height) of each line of text."""
    rows = mask(picture, box).any(axis=1)
    bands, start = [], None
    for y, inked in enumerate(list(rows) + [False]):
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            bands.append((box[1] + start, y - start))
            start = None
    return bands


def retry_beside_play_shown(picture):
    """The small RETRY under PLAY: its bronze outline and its label."""
    return ink(picture, (826, 566, 930, 586)).sum() > 20


def pause_news_offline():
    server = Server("offline")
    long_name = "pack/" + "x" * 160 + "_winter.vpak"  # 177 characters
    game = make_game(scratch("offline-game"), packs=(("pack/big.vpak", 3 * 1048576), (long_name, 20000)))
    long_text = ("The chronicle of the old kings, told again from the first winter to the last, with every "
                 "battle, every feast and every betrayal that the bards still sing about in the north.")
    news = ["2026-12-%02d|News %d|%s" % (30 - i, i + 1, long_text if i == 0 else "Short.") for i in range(8)]
    server.publish(game, news=news)
    big = hashlib.sha256(read(os.path.join(game, "pack", "big.vpak"), "rb")).hexdigest()
    small = hashlib.sha256(read(os.path.join(game, long_name), "rb")).hexdigest()
    server.set_faults([{"path": "files/" + big, "rate": 200000}])
    launcher = Launcher(scratch("offline-install"))
    launcher.start("--url", server.url)
    launcher.wait_log("downloading ")
    window = Window()
    path = lambda name: os.path.join(launcher.install, name + ".png")

    # PAUSE: no byte moves; RESUME: the download goes on from where it stopped.
    part = os.path.join(launcher.install, "pack", "big.vpak.%s.part" % big[:8])
    wait_until(lambda: os.path.exists(part) and os.path.getsize(part) > 100000, 30, "a part of the big pack")
    window.click(*PAUSE)
    launcher.wait_log("downloads paused", timeout=10)
    launcher.wait_log(" paused at ", timeout=10)
    line = [l for l in launcher.log().splitlines() if " paused at " in l][-1]
    paused_at = int(line.split(" paused at ")[1].split()[0])
    before = len(server.requests())
    time.sleep(1.5)
    check(os.path.getsize(part) == paused_at, "the partial file grew while paused: %d, paused at %d"
          % (os.path.getsize(part), paused_at))
    check(len(server.requests()) == before, "requests were made while paused")

    # Eight items, three to a page: three pages, the last with two.
    first = window.picture(path("news-1"))
    check(ink(first, THIRD_NEWS_TITLE).sum() > 30, "no third item on the first page")
    window.click(*NEWS_FORWARD)
    second = window.picture_until(path("news-2"), lambda p: not same_text(p, first, FIRST_NEWS_TITLE),
                                  "the second page of news")
    check(ink(second, THIRD_NEWS_TITLE).sum() > 30, "no third item on the second page")
    window.click(*NEWS_FORWARD)
    window.picture_until(path("news-3"), lambda p: ink(p, THIRD_NEWS_TITLE).sum() == 0 and
                         ink(p, FIRST_NEWS_TITLE).sum() > 30, "the last page with two items")
    window.click(*NEWS_BACK)
    window.click(*NEWS_BACK)
    window.picture_until(path("news-1-again"), lambda p: same_text(p, first, FIRST_NEWS_TITLE), "the first page again")

    # The rest comes at full speed: the held transfer ended, RESUME asks anew.
    server.set_faults([])
    window.click(*PAUSE)  # now RESUME
    launcher.wait_log("downloads resumed", timeout=10)
    launcher.wait_log("up to date with patch 1", timeout=90)
    ranges = [r[2] for r in server.requests() if r[1].endswith("/files/" + big)]
    log("ranges of the big pack: %s" % ranges)
    check("bytes=%d-" % paused_at in ranges, "RESUME did not ask for the rest from byte %d" % paused_at)

    # A failure that names the 177-character file: its name is shortened, the sentence is
    # not shrunk onto three lines.
    long_path = os.path.join(launcher.install, long_name)
    os.rename(long_path, long_path + ".kept")  # its write time is what the record knows
    write(long_path, b"\0" * 20000)
    server.set_faults([{"path": "files/" + small, "status": 404}])
    window.click(*GEAR)
    window.picture_until(path("panel"), panel_selects(0), "the panel")
    window.click(*REPAIR)
    launcher.wait_log("ERROR: cannot download ", timeout=60)
    failed = window.picture_until(path("failed-long-name"), lambda p: red_ink(p, FAILED_STATUS_LINE).sum() > 50,
                                  "the failure text")
    lines = text_lines(failed, FAILED_STATUS_LINE)
    log("failure text lines (top, height): %s" % lines)
    check(1 <= len(lines) <= 2, "the failure text is not on one or two lines: %s" % lines)
    check(all(height >= 8 for _, height in lines), "the failure text shrank below reading: %s" % lines)

    # The server away: the changed install offers only RETRY...
    server.set_faults([{"path": "manifest.vyr", "status": 503}])
    window.click(*PLAY)  # RETRY
    launcher.wait_log("cannot be played as it is", timeout=30)
    refused = window.picture_until(path("offline-refused"), lambda p: is_red(pixel(p, *ACTION_BODY)),
                                   "RETRY after the refused offline play")
    check(not retry_beside_play_shown(refused), "PLAY offered for an install that changed")
    # ...and once it is whole again, PLAY with RETRY beside it.
    os.remove(long_path)
    os.rename(long_path + ".kept", long_path)
    window.click(*PLAY)  # RETRY
    launcher.wait_log("is installed whole and can be played as it is", timeout=30)
    offline = window.picture_until(path("offline"), retry_beside_play_shown, "PLAY with RETRY beside it")
    check(red_ink(offline, FAILED_STATUS_LINE).sum() > 50, "no note of why and what can be played")
    window.click(*PLAY)
    launcher.wait_log("game started", timeout=10)
    check(launcher.wait(20) == 0, "the launcher did not close after the game started")


LIMIT_RIGHT = (849, 276)
MUSIC_TRACK = (670, 810, 172)  # left, right, centre line of the music slider's track


def knob_column(picture):
    """Where the music slider's knob is: the brightest column above the track, where only
    the tip of the knob's diamond reaches."""
    left, right, y = MUSIC_TRACK
    row = picture[y - 6, left - 8:right + 9, 0]
    tip = np.nonzero(row >= row.max() - 10)[0]
    return left - 8 + float(tip.mean())


def keys_limit_repair():
    server = Server("keys")
    # A client that is no program: PLAY cannot start it, and says why.
    not_a_program = os.path.join(scratch("keys-files"), "VyrClient.exe")
    write(not_a_program, b"this is not a program\n" * 200)
    game = make_game(scratch("keys-game"), client=not_a_program, packs=(("pack/base.vpak", 600000),))
    server.publish(game)
    server.set_faults([{"path": "files/*", "rate": 40000}])
    launcher = Launcher(scratch("keys-install"))
    launcher.start("--url", server.url, "--lang=en")
    launcher.wait_log("downloading ")
    window = Window()
    path = lambda name: os.path.join(launcher.install, name + ".png")
    panel_open = lambda p: any(is_gold(pixel(p, tile_centre(i)[0], 392)) for i in range(9))

    # Repair during the download: it says it waits, and runs once the download is done.
    # PAUSE holds the download meanwhile, however slowly the window answers.
    window.click(*PAUSE)
    launcher.wait_log("downloads paused", timeout=10)
    window.click(*GEAR)
    window.picture_until(path("panel"), panel_selects(0), "the panel")
    window.click(*REPAIR)
    window.picture_until(path("repair-waits"), lambda p: not panel_open(p) and ink(p, NOTICE_BOX).sum() > 50,
                         "the notice that Repair waits")
    check("repair started" not in launcher.log(), "Repair started a run during a run")
    server.set_faults([])
    window.click(*PAUSE)  # RESUME
    launcher.wait_log("up to date with patch 1", timeout=90)
    launcher.wait_log("repair started", timeout=20)
    launcher.wait_log("up to date with patch 1", count=2, timeout=60)

    # The download limit, and eight quick clicks on a slider, each held 0.1 s.
    window.click(*GEAR)
    window.picture_until(path("panel-2"), panel_selects(0), "the panel again")
    window.click(*LIMIT_RIGHT)
    window.click(*LIMIT_RIGHT)
    left, right, y = MUSIC_TRACK
    for index, value in enumerate((0.1, 0.3, 0.5, 0.7, 0.9, 0.2, 0.6, 0.8)):
        x = left + (right - left) * value
        window.move_to(x, y)
        xdotool("mousedown", "1")
        time.sleep(0.1)
        xdotool("mouseup", "1")
        window.picture_until(path("slider-%d" % index), lambda p: abs(knob_column(p) - x) <= 3,
                             "the knob at %.0f after quick click %d" % (x, index + 1))
    window.click(*SAVE)
    settings_file = launcher.data("launcher_settings.txt")
    wait_until(lambda: read(settings_file, "rb") == b"download_limit=2097152\r\n", 8, "the launcher's own settings file")
    wait_until(lambda: "bgm_vol=0.8\n" in read(launcher.data("client_settings.cfg")), 8, "the music volume saved")
    check("download" not in read(launcher.data("client_settings.cfg")), "the limit went into the game's file")
    # The saved limit is the engine's from then on: the next run says it runs under it.
    window.click(*GEAR)
    window.picture_until(path("panel-3"), panel_selects(0), "the panel for a repair under the limit")
    window.click(*REPAIR)
    launcher.wait_log("repair started", count=2, timeout=20)
    launcher.wait_log("downloads limited to 2097152 bytes a second", timeout=10)
    launcher.wait_log("up to date with patch 1", count=3, timeout=60)

    # Tab walks to PLAY (its ring shows), Space presses it: the notice says why the game
    # did not start and points to Repair.
    window.click(300, 380)  # the title: no control has the focus
    def ring_on_play(picture):
        r, g, _ = pixel(picture, 820, 477)
        return r > 180 and g > 150
    # Before PLAY in drawing order: close, minimize, the gear and the two links (one news
    # item: no pager).
    for _ in range(6):
        window.key("Tab")
    window.picture_until(path("tab-play"), ring_on_play, "the focus ring on PLAY after six Tabs")
    window.key("space")
    launcher.wait_log("cannot start ", timeout=10)
    notice = window.picture_until(path("start-notice"), lambda p: red_ink(p, (182, 56, 842, 122)).sum() > 100,
                                  "the notice of why the game did not start")
    lines = text_lines(notice, (190, 60, 834, 118))  # inside the box's frame
    log("notice lines (top, height): %s" % lines)
    check(len(lines) >= 2, "the reason is not on the notice's lines")
    # Without a focused control Enter keeps its meaning: PLAY.
    window.click(300, 380)
    window.key("Return")
    launcher.wait_log("cannot start ", count=2, timeout=10)
    window.click(*CLOSE)
    check(launcher.wait(10) == 0, "the close button did not end the launcher")


def geometry(window):
    out = xdotool("getwindowgeometry", "--shell", window.id)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def click_scaled(window, scale, x, y):
    ox, oy = window.origin()
    xdotool("mousemove", ox + int(x * scale), oy + int(y * scale))
    time.sleep(0.15)
    xdotool("click", "1")
    time.sleep(0.4)


def drawing(window, picture_path):
    """Whether the window is drawing: two pictures a second apart differ (the embers)."""
    first = window.picture(picture_path)
    time.sleep(1)
    return not np.array_equal(first, window.picture(picture_path))


def placement():
    # 200 % on a screen of 1920 x 1080 (this test's Xvfb and its own Wine prefix).
    wine(["reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f"],
         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    base = scratch("placement")
    # B first, then A: A's window lies on top, where a lookup by the window class alone
    # would find it.
    b = Launcher(os.path.join(base, "b")).start()
    b.wait_log("ERROR: no update address")
    window_b = Window()
    a = Launcher(os.path.join(base, "a")).start()
    a.wait_log("ERROR: no update address")
    wait_until(lambda: len(launcher_windows()) == 2, 20, "the second folder's window")
    window_a = Window(window_id=[w for w in launcher_windows() if w != window_b.id][0])
    for window in (window_a, window_b):
        x, y, width, height = geometry(window)
        log("window at (%d, %d), %d x %d" % (x, y, width, height))
        check(x >= 0 and y >= 0 and x + width <= 1920 and y + height <= 1080,
              "the window does not lie inside the screen: (%d, %d) %d x %d" % (x, y, width, height))
        check(abs(width / height - 1024 / 600) < 0.01, "the window lost its shape: %d x %d" % (width, height))
        check(width > 1024 * 1.5, "the window was not scaled up for 200%%: %d wide" % width)
    scale = geometry(window_a)[2] / 1024
    # Minimize both; the minimized windows stop drawing.
    for window, name in ((window_a, "a"), (window_b, "b")):
        click_scaled(window, scale, *MINIMIZE)
        wait_until(lambda: not drawing(window, os.path.join(base, name + ".png")), 15, "window %s minimized" % name)
    # A second start in B restores B's own window, under A's (they cover each other): A,
    # on top, stays minimized and still.
    again = Launcher(os.path.join(base, "b")).start()
    check(again.wait(20) == 0, "the second start in folder B did not exit with 0")
    time.sleep(2)
    check(not drawing(window_a, os.path.join(base, "a.png")), "the second start in folder B restored A's window")
    # A's own second start restores A; its close button is on the screen and closes it,
    # and B, restored before, draws where A was.
    check(Launcher(os.path.join(base, "a")).start().wait(20) == 0, "the second start in folder A did not exit with 0")
    wait_until(lambda: drawing(window_a, os.path.join(base, "a.png")), 15, "A's window restored")
    click_scaled(window_a, scale, *CLOSE)
    check(a.wait(10) == 0, "A's close button did not end its launcher")
    wait_until(lambda: drawing(window_b, os.path.join(base, "b.png")), 15, "B's window restored")
    click_scaled(window_b, scale, *CLOSE)
    check(b.wait(10) == 0, "B's close button did not end its launcher")


if __name__ == "__main__":
    main({"pictures": pictures, "play": play, "enter": enter, "retry": retry,
          "settings": settings, "during_download": during_download, "chunks": chunks, "window": window_case,
          "instances": instances, "self_update": self_update,
          "self_update_minimized": lambda: self_update_hidden("minimized"),
          "self_update_covered": lambda: self_update_hidden("covered"), "self_update_broken": self_update_broken,
          "pause_news_offline": pause_news_offline, "keys_limit_repair": keys_limit_repair,
          "placement": placement})
