#!/usr/bin/env python3
"""YMODEM receive against a real sender (Debian's lrzsz `sb`) over a pseudo-terminal.

    ymodem_interop_test.py --tool PATH --case NAME

Each case makes its files in a fresh temporary directory, runs ymodem_receive_tool with sb as
the sender, and checks the received files byte for byte, their dates, the receive's result and
how sb ended.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import add_case_options, cases_defined_in  # noqa: E402

SENT_TIME = 1704164645  # 2024-01-02 03:04:05 UTC


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def make_file(directory, name, size, seed):
    path = os.path.join(directory, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    generator = random.Random(seed)
    with open(path, "wb") as out:
        out.write(generator.randbytes(size))
    os.utime(path, (SENT_TIME, SENT_TIME + seed))
    return path


class Run:
    def __init__(self, tool, work, sender_args, tool_args=()):
        self.received = os.path.join(work, "received")
        os.makedirs(self.received, exist_ok=True)
        log = os.path.join(work, "sender.log")
        command = [tool, "--dir", self.received, "--sender-log", log, *tool_args, "--", *sender_args]
        environment = dict(os.environ, TZ="UTC0")
        completed = subprocess.run(command, capture_output=True, text=True, timeout=120,
                                   env=environment)
        self.output = completed.stdout
        with open(log, errors="replace") as f:
            self.sender_log = f.read()
        expect(completed.returncode == 0,
               f"tool exit {completed.returncode}: {completed.stderr}{completed.stdout}")
        lines = completed.stdout.splitlines()
        self.statuses = [l[len("status: "):] for l in lines if l.startswith("status: ")]
        self.result = int(next(l for l in lines if l.startswith("result: ")).split()[1])
        self.sender = next(l for l in lines if l.startswith("sender: "))[len("sender: "):]

    def describe(self):
        return f"\n--- tool output ---\n{self.output}--- sender log ---\n{self.sender_log}"

    def check(self, condition, message):
        expect(condition, message + self.describe())

    def completed(self):
        self.check(self.result == 0, f"result {self.result}, expected 0")
        self.check(self.sender == "exit 0", f"sender {self.sender}")

    def same_file(self, source, name=None, dated=True):
        name = name or os.path.basename(source)
        target = os.path.join(self.received, name)
        self.check(os.path.isfile(target), f"{name} was not received")
        with open(source, "rb") as a, open(target, "rb") as b:
            self.check(a.read() == b.read(), f"{name} differs from what was sent")
        if dated:
            sent = int(os.stat(source).st_mtime)
            got = int(os.stat(target).st_mtime)
            self.check(sent == got, f"{name} dated {got}, sent {sent}")

    def only(self, names):
        self.check(sorted(os.listdir(self.received)) == sorted(names),
                   f"received {sorted(os.listdir(self.received))}, expected {sorted(names)}")


def case_blocks128(tool, work):
    source = make_file(work, "src/data3000.bin", 3000, 1)
    run = Run(tool, work, ["sb", source])
    run.completed()
    run.same_file(source)
    run.check("Read 128 byte block 24" in run.statuses, "128-byte blocks expected")


def case_blocks1k(tool, work):
    source = make_file(work, "src/one-k.bin", 50000, 2)
    run = Run(tool, work, ["sb", "-k", source])
    run.completed()
    run.same_file(source)
    run.check("Read 1024 byte block 48" in run.statuses, "1024-byte blocks expected")


def case_checksum(tool, work):
    # The receive asks three times with C for the first data block, then falls back to NAK and
    # the checksum. sb fixes its check for the whole batch at the first request, which for a
    # header is always C, so it goes on sending CRC blocks: every block then fails its checksum,
    # and the transfer must end with a cancel that sb sees, not hang.
    source = make_file(work, "src/small.txt", 1000, 3)
    run = Run(tool, work, ["sb", source], ["--checksum"])
    run.check(run.result == -1, f"result {run.result}, expected -1")
    run.check("Bad checksum on block number 1" in run.statuses, "checksum mode expected")
    run.check(not any(s.startswith("Bad CRC") for s in run.statuses), "no CRC check expected")
    run.check(run.sender != "exit 0", f"sb must see the cancel, it ended with {run.sender}")
    run.check(os.path.getsize(os.path.join(run.received, "small.txt")) == 0, "nothing written")


def case_batch(tool, work):
    sources = [make_file(work, "src/first.dat", 12345, 5),
               make_file(work, "src/empty.txt", 0, 6),
               make_file(work, "src/third.bin", 1024 * 7, 7),
               make_file(work, "src/last.log", 1, 8)]
    run = Run(tool, work, ["sb", "-k", *sources])
    run.completed()
    for source in sources:
        run.same_file(source)
    run.only([os.path.basename(s) for s in sources])


def case_large(tool, work):
    source = make_file(work, "src/ten-mb.bin", 10 * 1024 * 1024, 9)
    run = Run(tool, work, ["sb", "-k", source])
    run.completed()
    run.same_file(source)


def case_paths(tool, work):
    # sb -f sends the path as given: directory parts, a leading slash, a "..".
    nested = make_file(work, "src/sub/dir/nested.txt", 700, 10)
    os.makedirs(os.path.join(work, "received"), exist_ok=True)
    # Relative to the receive directory, so sb sends "../src/sub/dir/up.txt".
    make_file(work, "src/sub/dir/up.txt", 300, 11)
    run = Run(tool, work, ["sb", "-f", nested, "../src/sub/dir/up.txt"])
    run.completed()
    run.same_file(nested)
    run.same_file(os.path.join(work, "src/sub/dir/up.txt"))
    run.only(["nested.txt", "up.txt"])
    run.check("Stripped name: nested.txt" in run.statuses, "stripped-name message expected")


def case_sender_cancelled(tool, work):
    source = make_file(work, "src/cut.bin", 2 * 1024 * 1024, 12)
    for signal_number in (15, 9):  # SIGTERM: sb sends its cancel; SIGKILL: the line goes dead
        shutil.rmtree(os.path.join(work, "received"), ignore_errors=True)
        run = Run(tool, work, ["sb", "-k", source], ["--signal-after", "100000", str(signal_number)])
        run.check(run.result == -1, f"signal {signal_number}: result {run.result}, expected -1")
        target = os.path.join(run.received, "cut.bin")
        run.check(os.path.isfile(target), "the partly received file stays")
        size = os.path.getsize(target)
        run.check(100000 <= size < 2 * 1024 * 1024, f"partial size {size}")
        with open(source, "rb") as a, open(target, "rb") as b:
            run.check(a.read(size) == b.read(), "the partial file holds what was sent")


def case_escape(tool, work):
    source = make_file(work, "src/stopped.bin", 2 * 1024 * 1024, 13)
    run = Run(tool, work, ["sb", "-k", source], ["--escape-after", "100000"])
    run.check(run.result == -2, f"result {run.result}, expected -2 (aborted)")
    run.check("Transfer aborted..." in run.statuses, "abort message expected")
    run.check(run.sender != "exit 0", f"sb must see the cancel, it ended with {run.sender}")
    target = os.path.join(run.received, "stopped.bin")
    run.check(os.path.getsize(target) >= 100000, "the partly received file stays")


CASES = cases_defined_in(globals())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    add_case_options(parser, CASES)
    arguments = parser.parse_args()
    if shutil.which("sb") is None:
        print("sb not found: install lrzsz", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix=f"quirno-ymodem-{arguments.case}-")
    try:
        CASES[arguments.case](os.path.abspath(arguments.tool), work)
    except Failure as failure:
        print(f"FAIL {arguments.case}: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"ok {arguments.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
