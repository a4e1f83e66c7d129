#!/usr/bin/env python3
"""The terminal's own speed: receive flood to the screen, idle CPU, key-to-line latency.

A pseudo-terminal stands in for the serial line; quirno runs in tmux with /COM1 on its slave
end. Each figure is set beside `cat` doing the same job in the same run. Not part of the test
suite: it measures, it does not judge.

    bench/terminal_bench.py --quirno build/app/quirno [--megabytes 20] [--idle-seconds 10]
                            [--keys 50]

flood    random bytes written into the line as fast as the reader takes them, ending in a
         marker; quirno's rate is counted until the marker is on the screen (ASCII and HEX),
         cat's until its file holds every byte. "shown" is the time from the last byte written
         to the marker appearing in the pane.
idle     CPU time quirno uses in the given seconds with nothing arriving and no key.
keys     tmux send-keys of one character to that byte read at the line, for quirno and for cat
         reading the same pane in raw mode; the median of the runs.
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import tty

SOCKET = "quirno-terminal-bench"
MARKER = b"\xde\xad\xbe\xef\xca\xfe\xf0\x0d"


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, *args], check=True, capture_output=True,
                          text=True).stdout


def kill_tmux():
    subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)


def pane_text():
    return tmux("capture-pane", "-p", "-t", "bench")


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return time.monotonic()
        time.sleep(0.002)
    sys.exit("timed out waiting for " + what)


class Line:
    """A pty pair in raw mode; quirno or cat opens the slave by its path."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        tty.setraw(self.master)
        self.path = os.ttyname(self.slave)
        self.started = self.finished = None

    def feed(self, data):
        def run():
            self.started = time.monotonic()
            view = memoryview(data)
            while view:
                view = view[os.write(self.master, view[:65536]):]
            self.finished = time.monotonic()

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        return thread

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def start_quirno(quirno, folder, line, *keys):
    kill_tmux()
    tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "bench",
         f"cd {folder} && exec {quirno} /COM1={line.path}")
    wait_for(lambda: "AltX-Exit" in pane_text(), 10, "quirno to start")
    if "Press any key" in pane_text():
        tmux("send-keys", "-t", "bench", "Space")
        wait_for(lambda: "Press any key" not in pane_text(), 5, "the about screen to close")
    for key in keys:
        tmux("send-keys", "-t", "bench", key)
    time.sleep(0.3)
    return int(tmux("display-message", "-p", "-t", "bench", "#{pane_pid}").strip())


def flood_cat(data, folder):
    line = Line()
    out = os.path.join(folder, "cat.out")
    with open(out, "wb") as sink:
        reader = subprocess.Popen(["cat", line.path], stdout=sink)
    time.sleep(0.2)
    line.feed(data)
    done = wait_for(lambda: os.path.getsize(out) >= len(data), 600, "cat")
    reader.kill()
    reader.wait()
    line.close()
    return len(data) / (done - line.started)


def flood_quirno(quirno, data, folder, hex_mode):
    line = Line()
    try:
        start_quirno(quirno, folder, line, *(["F4"] if hex_mode else []))
        shown = MARKER.hex().upper() if hex_mode else "QUIRNO-BENCH-END"
        payload = data + (MARKER if hex_mode else b"\r\nQUIRNO-BENCH-END")

        def marker_on_screen():
            rows = pane_text().split("\n")[:24]
            return shown in ("".join(rows) if hex_mode else "\n".join(rows))

        line.feed(payload)
        done = wait_for(marker_on_screen, 600, "the end of the flood on the screen")
        return len(payload) / (done - line.started), done - line.finished
    finally:
        kill_tmux()
        line.close()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu(quirno, folder, seconds):
    line = Line()
    try:
        pid = start_quirno(quirno, folder, line)
        before = cpu_seconds(pid)
        time.sleep(seconds)
        return (cpu_seconds(pid) - before) / seconds
    finally:
        kill_tmux()
        line.close()


def key_latencies(line, count):
    """Median seconds from send-keys of a character to its byte at the line's far end."""
    times = []
    for i in range(count):
        character = "abcdefghij"[i % 10]
        sent = time.monotonic()
        tmux("send-keys", "-t", "bench", "-l", character)
        while True:
            ready, _, _ = select.select([line.master], [], [], 2)
            if not ready:
                sys.exit("a typed key did not reach the line")
            if character.encode() in os.read(line.master, 4096):
                break
        times.append(time.monotonic() - sent)
        time.sleep(0.02)
    return statistics.median(times)


def keys_quirno(quirno, folder, count):
    line = Line()
    try:
        start_quirno(quirno, folder, line)
        return key_latencies(line, count)
    finally:
        kill_tmux()
        line.close()


def keys_cat(count):
    line = Line()
    try:
        kill_tmux()
        tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "bench",
             f"stty raw -echo; exec cat > {line.path}")
        time.sleep(0.5)
        return key_latencies(line, count)
    finally:
        kill_tmux()
        line.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quirno", required=True)
    parser.add_argument("--megabytes", type=float, default=20)
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--keys", type=int, default=50)
    options = parser.parse_args()
    if shutil.which("tmux") is None:
        sys.exit("tmux is needed")
    data = os.urandom(int(options.megabytes * 1_000_000))

    with tempfile.TemporaryDirectory(prefix="quirno-terminal-bench-") as folder:
        quirno = os.path.join(folder, "quirno")
        shutil.copy2(options.quirno, quirno)  # its settings file stays in the folder
        cat_rate = flood_cat(data, folder)
        print(f"flood  cat to a file   {cat_rate / 1e6:8.1f} MB/s")
        for mode in ("ascii", "hex"):
            rate, shown = flood_quirno(quirno, data, folder, mode == "hex")
            print(f"flood  quirno {mode:5}    {rate / 1e6:8.1f} MB/s  ratio {rate / cat_rate:.2f}"
                  f"  shown {shown * 1000:.0f} ms after the last byte")
        share = idle_cpu(quirno, folder, options.idle_seconds)
        print(f"idle   quirno           {share * 100:8.3f} % of a core over "
              f"{options.idle_seconds:g} s")
        cat_key = keys_cat(options.keys)
        quirno_key = keys_quirno(quirno, folder, options.keys)
        print(f"keys   cat              {cat_key * 1000:8.2f} ms median")
        print(f"keys   quirno           {quirno_key * 1000:8.2f} ms median  "
              f"ratio {quirno_key / cat_key:.2f}")


if __name__ == "__main__":
    main()
