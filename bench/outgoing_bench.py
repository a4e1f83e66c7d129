#!/usr/bin/env python3
"""What goes out: paced sending's accuracy and an unpaced text file's speed, on a pty.

A pseudo-terminal stands in for the serial line; quirno runs in tmux with /COM1 on its slave
end and sends a text file (Alt-F); a thread reads the master end and notes when each byte came.
Not part of the test suite: it measures, it does not judge.

    bench/outgoing_bench.py --quirno build/app/quirno [--char-delay 5] [--line-delay 40]
                            [--lines 40] [--megabytes 1] [--runs 3]

paced    a file of short lines with --tx-char-delay and --tx-line-delay: every gap between two
         bytes on the line beside the delay asked for; the median and 99th percentile of how
         far they were off, in milliseconds.
file     a text file of that many megabytes with no delay set, from its first byte to its last
         on the line, beside `cat FILE > PTY` timed the same way; the ratio is quirno's rate
         over cat's (1 or more: at least as fast).
"""

import argparse
import os
import select
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import tty

SOCKET = "quirno-outgoing-bench"


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, *args], check=True, capture_output=True,
                          text=True).stdout


def kill_tmux():
    subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.005)
    sys.exit("timed out waiting for " + what)


class Line:
    """A raw pty pair; a thread reads the master and keeps (time, bytes) of every read."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        tty.setraw(self.master)
        self.path = os.ttyname(self.slave)
        self.reads = []
        self.count = 0
        self.stopping = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while not self.stopping:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                self.reads.append((time.monotonic(), data))
                self.count += len(data)

    def close(self):
        self.stopping = True
        self.thread.join()
        for fd in (self.master, self.slave):
            os.close(fd)


def send_with_quirno(quirno, folder, line, name, size, options, timeout):
    kill_tmux()
    tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "bench",
         f"cd {folder} && exec {quirno} /COM1={line.path} {' '.join(options)}")
    pane = lambda: tmux("capture-pane", "-p", "-t", "bench")  # noqa: E731
    wait_for(lambda: "AltX-Exit" in pane(), 10, "quirno to start")
    if "Press any key" in pane():
        tmux("send-keys", "-t", "bench", "Space")
        wait_for(lambda: "Press any key" not in pane(), 5, "the about screen to close")
    tmux("send-keys", "-t", "bench", "M-f")
    wait_for(lambda: "Enter Text File to Send" in pane(), 5, "the prompt")
    tmux("send-keys", "-t", "bench", "-l", name)
    tmux("send-keys", "-t", "bench", "Enter")
    wait_for(lambda: line.count >= size, timeout, "the file on the line")
    kill_tmux()


def byte_times(reads):
    """(time, byte) for every byte; bytes of one read share its time."""
    return [(at, byte) for at, data in reads for byte in data]


def paced(quirno, folder, char_delay, line_delay, lines):
    text = b"".join(b"LINE %03d\r" % n for n in range(lines))
    name = os.path.join(folder, "paced.txt")
    with open(name, "wb") as file:
        file.write(text)
    line = Line()
    try:
        send_with_quirno(quirno, folder, line, name, len(text),
                         [f"--tx-char-delay={char_delay}", f"--tx-line-delay={line_delay}"], 120)
    finally:
        line.close()
    times = byte_times(line.reads)
    off = []
    for (before, previous), (at, _) in zip(times, times[1:]):
        asked = line_delay if previous == 13 else char_delay
        off.append(abs((at - before) * 1000 - asked))
    off.sort()
    return statistics.median(off), off[min(len(off) - 1, int(len(off) * 0.99))], len(off)


def text_file(megabytes):
    row = b"".join(bytes([32 + (n * 7) % 95]) for n in range(78)) + b"\r\n"
    return row * (int(megabytes * 1024 * 1024) // len(row))


def span(reads):
    return reads[-1][0] - reads[0][0] if len(reads) > 1 else float("nan")


def unpaced(quirno, folder, data):
    name = os.path.join(folder, "file.txt")
    with open(name, "wb") as file:
        file.write(data)
    line = Line()
    try:
        send_with_quirno(quirno, folder, line, name, len(data), [], 120)
    finally:
        line.close()
    quirno_time = span(line.reads)
    line = Line()
    try:
        with open(line.path, "wb") as slave:
            subprocess.run(["cat", name], stdout=slave, check=True)
        wait_for(lambda: line.count >= len(data), 60, "cat's file on the line")
    finally:
        line.close()
    return quirno_time, span(line.reads)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quirno", required=True)
    parser.add_argument("--char-delay", type=int, default=5)
    parser.add_argument("--line-delay", type=int, default=40)
    parser.add_argument("--lines", type=int, default=40)
    parser.add_argument("--megabytes", type=float, default=1)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    quirno = os.path.abspath(options.quirno)
    with tempfile.TemporaryDirectory(prefix="quirno-outgoing-bench-") as folder:
        median, p99, gaps = paced(quirno, folder, options.char_delay, options.line_delay,
                                  options.lines)
        print(f"paced    --tx-char-delay={options.char_delay} --tx-line-delay="
              f"{options.line_delay}: {gaps} gaps, off by {median:.3f} ms median, "
              f"{p99:.3f} ms p99")
        data = text_file(options.megabytes)
        ratios = []
        for _ in range(options.runs):
            quirno_time, cat_time = unpaced(quirno, folder, data)
            ratios.append(cat_time / quirno_time)
            print(f"file     {len(data)} bytes: quirno {quirno_time * 1000:.1f} ms, "
                  f"cat {cat_time * 1000:.1f} ms, ratio {cat_time / quirno_time:.2f}")
        print(f"file     median ratio {statistics.median(ratios):.2f} (quirno's rate / cat's)")


if __name__ == "__main__":
    main()
