#!/usr/bin/env python3
"""Soak test (not part of ctest): a long flood through a pseudo-terminal into the terminal
running in tmux, with logging on, while HEX is switched on and off and popups open and close.

    tests/soak/soak.py --quirno build/app/quirno --sim build/tools/quirno-sim [--megabytes 1024]

quirno-sim floods MEGABYTES of random bytes (a random pattern repeated, so that a lost, doubled
or changed byte shows where it happened). Every few seconds the driver presses F4 (HEX on or
off), F1 and a key (help), F5 and Esc (setup dialog). At the end the log must be the flood byte
for byte, and the program's resident memory must not have grown with the amount of data. Prints
the figures; exits 1 on a difference. Needs tmux and the disk room for the log.
"""

import argparse
import os
import random
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from log_e2e_test import Failure, Simulator, Terminal, expect, file_size, wait_until  # noqa: E402
from tmux_harness import TmuxError  # noqa: E402

PATTERN_BYTES = 16 << 20
# Memory may settle a little after the start (buffers, the allocator), but not grow with the data.
RSS_GROWTH_LIMIT_KB = 16 << 10


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def disturb(terminal, round_number):
    """One round of the operator's work while data flows."""
    step = round_number % 3
    if step == 0:
        terminal.send_keys("F4")
    elif step == 1:
        terminal.send_keys("F1")
        terminal.wait_for_text("Help Screen", timeout=60)
        terminal.send_text("x")
        terminal.wait_until(lambda: "Help Screen" not in terminal.text(), 60, "the help to close")
    else:
        terminal.send_keys("F5")
        terminal.wait_for_text("Serial Port Setup", timeout=60)
        terminal.send_keys("Escape")
        terminal.wait_until(lambda: "Serial Port Setup" not in terminal.text(), 60,
                            "the setup dialog to close")


def compare(log, pattern, size):
    """The offset of the first byte where the log differs from the flood, or None."""
    with open(log, "rb") as f:
        offset = 0
        while offset < size:
            expected = pattern[: min(len(pattern), size - offset)]
            got = f.read(len(expected))
            if got != expected:
                for i in range(min(len(got), len(expected))):
                    if got[i] != expected[i]:
                        return offset + i
                return offset + min(len(got), len(expected))
            offset += len(expected)
        if f.read(1):
            return size
    return None


def soak(options, folder):
    size = options.megabytes << 20
    pattern = random.Random(options.seed).randbytes(PATTERN_BYTES)
    pattern_file = os.path.join(folder, "pattern.bin")
    with open(pattern_file, "wb") as f:
        f.write(pattern)
    with open(os.path.join(folder, "open.scr"), "w") as f:
        f.write("$C COM1:115200,N,8,1\n")
    link = os.path.join(folder, "sim")
    log = os.path.join(folder, "soak.log")

    # The line is missing at start; the script opens it once the log runs, and the flood
    # begins when it is opened.
    with Terminal(options.quirno, folder, link) as terminal:
        terminal.start_log("soak.log")
        simulator = Simulator(options.sim, link, "--flood", str(size), "--flood-file",
                              pattern_file)
        try:
            terminal.send_keys("F2")
            terminal.wait_for_text("Enter Script File Name")
            terminal.send_text("open.scr")
            terminal.send_keys("Enter")
            wait_until(lambda: file_size(log) > 0, 60, "the flood to begin")
            started = time.monotonic()
            rss_start = rss_kb(terminal.pid)
            cpu_start = cpu_seconds(terminal.pid)
            rounds = 0
            next_round = started + options.interval
            rss_quarter = None
            while file_size(log) < size:
                if rss_quarter is None and file_size(log) >= size // 4:
                    rss_quarter = rss_kb(terminal.pid)
                if time.monotonic() >= next_round:
                    disturb(terminal, rounds)
                    rounds += 1
                    next_round = time.monotonic() + options.interval
                if time.monotonic() - started > options.timeout:
                    raise Failure(f"only {file_size(log)} of {size} bytes logged after "
                                  f"{options.timeout} s")
                time.sleep(0.1)
            elapsed = time.monotonic() - started
            rss_end = rss_kb(terminal.pid)
            cpu = cpu_seconds(terminal.pid) - cpu_start
            terminal.send_keys("M-x")
            terminal.ends_normally(timeout=120)
        finally:
            simulator.stop()

    print(f"{options.megabytes} MiB in {elapsed:.1f} s ({options.megabytes / elapsed:.1f} MiB/s), "
          f"{rounds} rounds of HEX switches and popups, quirno CPU {cpu:.1f} s")
    print(f"RSS at start {rss_start} kB, after a quarter {rss_quarter} kB, at end {rss_end} kB")
    expect(file_size(log) == size, f"{file_size(log)} bytes logged of {size}")
    first = compare(log, pattern, size)
    expect(first is None, f"the log differs from the flood at byte {first}")
    expect(rss_end - rss_start < RSS_GROWTH_LIMIT_KB,
           f"resident memory grew by {rss_end - rss_start} kB")
    expect(rss_quarter is None or rss_end - rss_quarter < RSS_GROWTH_LIMIT_KB // 4,
           f"resident memory grew by {rss_end - rss_quarter} kB after the first quarter")
    print("the log is the flood byte for byte")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quirno", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--megabytes", type=int, default=1024)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--interval", type=float, default=0.5,
                        help="seconds between two rounds of HEX switches and popups")
    parser.add_argument("--timeout", type=float, default=3600.0)
    parser.add_argument("--folder", help="where the log goes (default: a temporary folder)")
    options = parser.parse_args()
    options.quirno = os.path.abspath(options.quirno)
    options.sim = os.path.abspath(options.sim)
    if shutil.which("tmux") is None:
        sys.exit("soak.py needs tmux")
    with tempfile.TemporaryDirectory(prefix="quirno-soak-", dir=options.folder) as folder:
        try:
            soak(options, folder)
        except (Failure, TmuxError) as failure:
            print(f"FAIL: {failure}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
