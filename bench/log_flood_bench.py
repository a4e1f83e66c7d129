#!/usr/bin/env python3
"""Receive flood with logging on: how fast quirno takes bytes to its screen and its log file.

A pseudo-terminal stands in for the serial line. The same random bytes are written into it as
fast as the reader takes them, once for `cat` copying the line to a file (the baseline) and once
for quirno, running in tmux with the log started by F3, in ASCII and in HEX mode. A run ends
when the file holds every byte. Not part of the test suite: it measures, it does not judge.

    bench/log_flood_bench.py --quirno build/app/quirno [--megabytes 20] [--modes ascii,hex]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time
import tty

TMUX_SOCKET = "quirno-log-bench"


class Line:
    """A pty pair in raw mode; write() feeds the bytes in from a thread, in order."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.started = None

    def feed(self, data):
        def run():
            self.started = time.monotonic()
            view = memoryview(data)
            while view:
                written = os.write(self.master, view[:65536])
                view = view[written:]

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        return thread

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def wait_for_size(path, size, timeout):
    """Seconds from now until path holds size bytes; None after timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if os.path.getsize(path) >= size:
                return time.monotonic()
        except OSError:
            pass
        time.sleep(0.001)
    return None


def tmux(*args):
    return subprocess.run(["tmux", "-L", TMUX_SOCKET, *args], check=True,
                          capture_output=True, text=True).stdout


def wait_for_screen(text, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if text in tmux("capture-pane", "-p", "-t", "bench"):
            return True
        time.sleep(0.05)
    return False


def run_cat(data, folder):
    line = Line()
    out = os.path.join(folder, "cat.out")
    with open(out, "wb") as sink:
        reader = subprocess.Popen(["cat", line.path], stdout=sink)
    time.sleep(0.2)
    line.feed(data)
    done = wait_for_size(out, len(data), 600)
    reader.kill()
    reader.wait()
    line.close()
    if done is None:
        sys.exit("cat did not get every byte")
    return len(data) / (done - line.started)


def run_quirno(quirno, data, folder, hex_mode):
    line = Line()
    log = os.path.join(folder, "hex.log" if hex_mode else "ascii.log")
    subprocess.run(["tmux", "-L", TMUX_SOCKET, "kill-server"], capture_output=True)
    tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "bench",
         f"cd {folder} && exec {quirno} /COM1={line.path}")
    try:
        if not wait_for_screen("AltX-Exit"):
            sys.exit("quirno did not start")
        if wait_for_screen("Press any key", timeout=1):
            tmux("send-keys", "-t", "bench", "Space")
        if hex_mode:
            tmux("send-keys", "-t", "bench", "F4")
        tmux("send-keys", "-t", "bench", "F3")
        wait_for_screen("Enter Output File Name")
        tmux("send-keys", "-t", "bench", "-l", os.path.basename(log))
        tmux("send-keys", "-t", "bench", "Enter")
        if not wait_for_screen("-LOG"):
            sys.exit("logging did not start")
        line.feed(data)
        done = wait_for_size(log, len(data), 1200)
        if done is None:
            sys.exit(f"the log holds {os.path.getsize(log)} of {len(data)} bytes")
        with open(log, "rb") as written:
            if written.read() != data:
                sys.exit("the log differs from the bytes sent")
        return len(data) / (done - line.started)
    finally:
        subprocess.run(["tmux", "-L", TMUX_SOCKET, "kill-server"], capture_output=True)
        line.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quirno", required=True)
    parser.add_argument("--megabytes", type=float, default=20)
    parser.add_argument("--modes", default="ascii,hex")
    options = parser.parse_args()
    quirno = os.path.abspath(options.quirno)
    data = os.urandom(int(options.megabytes * 1_000_000))

    with tempfile.TemporaryDirectory(prefix="quirno-log-bench-") as folder:
        cat_rate = run_cat(data, folder)
        print(f"cat to a file      {cat_rate / 1e6:8.1f} MB/s")
        for mode in options.modes.split(","):
            rate = run_quirno(quirno, data, folder, mode == "hex")
            print(f"quirno {mode:5} + log {rate / 1e6:8.1f} MB/s   "
                  f"ratio {rate / cat_rate:.2f}")


if __name__ == "__main__":
    main()
