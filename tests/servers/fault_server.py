#!/usr/bin/env python3
"""A small HTTP server for tests that serves a folder and misbehaves on request.

Usage: fault_server.py --root DIR --port-file FILE [--stuck-port-file FILE] [--watch-pid PID]

It binds a free port on 127.0.0.1 and writes the port number to FILE. It serves the
files of DIR like a plain static server (GET, "Range: bytes=N-" and "bytes=N-M" with
206, 416 past the end), one request per connection.

With --stuck-port-file it also listens on a second port, whose one-place backlog it
fills itself and never accepts from: a connect to that port hangs (the handshake's SYN is
dropped), which is how a blocked connect is tested on loopback.

Faults: DIR/_faults.json, read at every request, holds a JSON list of rules. The first
rule whose "path" (an fnmatch pattern over the request path without its query) matches
is applied. Keys of a rule, all optional except "path":
  "times": N          apply to the next N matching requests only; the server counts it
                      down in the file and removes the rule when it reaches 0
  "status": CODE      answer CODE (403, 404, 416, 500, ...) with a short body; 206
                      serves the whole file as a 206 with a Content-Range
  "redirect": URL     answer 302 with Location URL
  "ignore_range": true  answer 200 with the whole file even to a ranged request
  "body": TEXT        serve these bytes (UTF-8) as the file's content
  "corrupt": true     send different bytes: every byte of the answer XOR 0xFF
  "gzip": true        send the content gzip-compressed with "Content-Encoding: gzip",
                      whatever the request accepts (as a misconfigured server does)
  "extra": N          send N bytes more than asked (the length announced includes them)
  "short": N          send N bytes fewer than asked, announcing that shorter length (the
                      Content-Range still names the range asked for)
  "drop_after": N     close the connection after N bytes of the body
  "stall_headers": S  wait S seconds before the status line
  "stall": S, "stall_after": N   after N bytes of the body (default 0) wait S seconds
  "rate": B           send the body at B bytes per second
  "range_from": N     answer a ranged request with a 206 from byte N, whatever it asked
  "cap": N            a 206 answer covers at most N bytes from where it starts, labelled
                      as such ("bytes START-END/SIZE"), as a server or proxy that caps its
                      answers sends them; with "status": 206 every answer is capped
  "rate_after": N     with "rate": send the first N bytes of the body at full speed, so a
                      fast start hides nothing from a rate measured over a sliding window
  "delay": S          wait S seconds before answering. A rule that holds nothing but
                      "path", "delay" and "times" adds its delay and lets the search go
                      on, so a delay for every file combines with a fault for one of them

Log: every request appends one line to DIR/_requests.log before it is answered:
  METHOD TAB TARGET TAB RANGE TAB USER-AGENT TAB CACHE-CONTROL LF
where TARGET is the path with its query and a missing header is "-".
"""

import argparse
import fnmatch
import gzip
import http.server
import json
import os
import socket
import sys
import threading
import time
import urllib.parse

STATE_LOCK = threading.Lock()
ROOT = ""


def write_atomic(path, text):
    tmp = path + ".%d.tmp" % threading.get_ident()
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


DELAY_ONLY_KEYS = {"path", "delay", "times"}


def take_rule(path):
    """Returns the rule that applies to this request path, counting down "times".
    Delay-only rules that match on the way add their delay to the returned rule's."""
    faults = os.path.join(ROOT, "_faults.json")
    with STATE_LOCK:
        try:
            with open(faults, encoding="utf-8") as f:
                rules = json.load(f)
        except FileNotFoundError:
            return {}
        except (OSError, ValueError) as e:
            print("fault_server: cannot read _faults.json: %s" % e, file=sys.stderr, flush=True)
            return {}
        if not isinstance(rules, list):
            print("fault_server: _faults.json must hold a list", file=sys.stderr, flush=True)
            return {}
        delay = 0.0
        changed = False
        chosen = {}
        index = 0
        while index < len(rules):
            rule = rules[index]
            if not isinstance(rule, dict) or not fnmatch.fnmatchcase(path, rule.get("path", "")):
                index += 1
                continue
            if "times" in rule:
                times = int(rule["times"])
                if times <= 0:
                    index += 1
                    continue
                changed = True
                if times == 1:
                    del rules[index]
                    index -= 1
                else:
                    rules[index] = dict(rule, times=times - 1)
            index += 1
            if set(rule) <= DELAY_ONLY_KEYS and "delay" in rule:
                delay += float(rule["delay"])
                continue
            chosen = rule
            break
        if changed:
            write_atomic(faults, json.dumps(rules, indent=1))
        if delay:
            chosen = dict(chosen, delay=float(chosen.get("delay", 0)) + delay)
        return chosen


def log_request(method, target, headers):
    fields = [method, target] + [
        headers.get(name) or "-" for name in ("Range", "User-Agent", "Cache-Control")
    ]
    line = "\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields) + "\n"
    with STATE_LOCK:
        with open(os.path.join(ROOT, "_requests.log"), "a", encoding="utf-8") as f:
            f.write(line)


def parse_range(value, size):
    """(start, end) inclusive for "bytes=N-" or "bytes=N-M"; None when absent or unusable;
    "unsatisfiable" when it starts past the end."""
    if not value or not value.startswith("bytes=") or "," in value:
        return None
    first, _, last = value[len("bytes="):].partition("-")
    if not first.isdigit() or (last and not last.isdigit()):
        return None
    start = int(first)
    end = min(int(last), size - 1) if last else size - 1
    if start >= size:
        return "unsatisfiable"
    if end < start:
        return None
    return start, end


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "vyr-fault/1"

    def log_message(self, *args):
        pass

    def send_head(self, code, length, headers=()):
        self.send_response(code)
        self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()

    def answer(self, code, body=b"", headers=()):
        self.send_head(code, len(body), headers)
        self.wfile.write(body)

    def do_GET(self):
        self.close_connection = True
        target = self.path
        path = urllib.parse.urlsplit(target).path
        log_request("GET", target, self.headers)
        rule = take_rule(path)
        try:
            self.serve(path, rule)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve(self, path, rule):
        if rule.get("delay"):
            time.sleep(float(rule["delay"]))
        if rule.get("stall_headers"):
            time.sleep(float(rule["stall_headers"]))
        if "redirect" in rule:
            self.answer(302, b"moved\n", [("Location", rule["redirect"])])
            return
        status = int(rule.get("status", 0))
        if status and status != 206:
            self.answer(status, ("status %d\n" % status).encode())
            return

        if "body" in rule:
            content = str(rule["body"]).encode("utf-8")
        else:
            local = os.path.normpath(os.path.join(ROOT, urllib.parse.unquote(path).lstrip("/")))
            if not (local == ROOT or local.startswith(ROOT + os.sep)) or not os.path.isfile(local):
                self.answer(404, b"not found\n")
                return
            with open(local, "rb") as f:
                content = f.read()

        headers = [("Content-Type", "application/octet-stream")]
        if rule.get("gzip"):
            content = gzip.compress(content)
            headers.append(("Content-Encoding", "gzip"))
        size = len(content)
        wanted = None if rule.get("ignore_range") else parse_range(self.headers.get("Range"), size)
        if wanted == "unsatisfiable":
            self.answer(416, b"", [("Content-Range", "bytes */%d" % size)])
            return
        if "range_from" in rule and wanted is not None:
            wanted = (int(rule["range_from"]), size - 1)
        if wanted is None and status == 206:
            wanted = (0, size - 1) if size else None
        if "cap" in rule and wanted is not None:
            wanted = (wanted[0], min(wanted[1], wanted[0] + max(1, int(rule["cap"])) - 1))
        if wanted is None:
            code, body = 200, content
        else:
            start, end = wanted
            code, body = 206, content[start:end + 1]
            headers.append(("Content-Range", "bytes %d-%d/%d" % (start, end, size)))
        if rule.get("corrupt"):
            body = bytes(b ^ 0xFF for b in body)
        if rule.get("extra"):
            body += b"\xAA" * int(rule["extra"])
        if rule.get("short"):
            body = body[:max(0, len(body) - int(rule["short"]))]

        self.send_head(code, len(body), headers)
        self.send_body(body, rule)

    def send_body(self, body, rule):
        drop_after = rule.get("drop_after")
        stall = float(rule.get("stall", 0))
        stall_after = int(rule.get("stall_after", 0))
        rate = float(rule.get("rate", 0))
        rate_after = int(rule.get("rate_after", 0))
        limit = len(body) if drop_after is None else min(len(body), int(drop_after))
        chunk = 65536 if not rate else max(1, int(rate / 20))
        sent = 0
        stalled = False
        while True:
            if stall and not stalled and sent >= stall_after:
                self.wfile.flush()
                time.sleep(stall)
                stalled = True
            if sent >= limit:
                break
            slow = rate and sent >= rate_after
            step = min(chunk if slow or not rate else 65536, limit - sent)
            if stall and not stalled and sent < stall_after:
                step = min(step, stall_after - sent)
            if rate and not slow:
                step = min(step, rate_after - sent)
            self.wfile.write(body[sent:sent + step])
            sent += step
            if slow:
                self.wfile.flush()
                time.sleep(step / rate)
        self.wfile.flush()
        if drop_after is not None and limit < len(body):
            # End the connection hard, short of the announced length.
            self.connection.shutdown(socket.SHUT_RDWR)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def watch(pid, server):
    while True:
        time.sleep(0.5)
        try:
            os.kill(pid, 0)
        except OSError:
            os._exit(0)


def main():
    global ROOT
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--stuck-port-file", default="")
    parser.add_argument("--watch-pid", type=int, default=0)
    args = parser.parse_args()
    ROOT = os.path.realpath(args.root)
    server = Server(("127.0.0.1", 0), Handler)
    if args.stuck_port_file:
        stuck = socket.socket()
        stuck.bind(("127.0.0.1", 0))
        stuck.listen(0)
        filler = socket.socket()
        filler.connect(stuck.getsockname())  # takes the one place in the backlog
        write_atomic(args.stuck_port_file, "%d\n" % stuck.getsockname()[1])
    write_atomic(args.port_file, "%d\n" % server.server_address[1])
    if args.watch_pid:
        threading.Thread(target=watch, args=(args.watch_pid, server), daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
