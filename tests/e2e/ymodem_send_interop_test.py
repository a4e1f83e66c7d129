#!/usr/bin/env python3
"""YMODEM send against a real receiver (Debian's lrzsz `rb`) and against our own receive, each on
a pseudo-terminal of its own with a relay between them.

    ymodem_send_interop_test.py --receive-tool PATH --send-tool PATH --case NAME

ymodem_receive_tool runs the receiver (rb through --receiver-command, or our receive) and starts
ymodem_send_tool as its sender. Each case makes its files in a fresh temporary directory and
checks the received files byte for byte, their dates, and how both sides ended.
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


def make_file(directory, name, size, seed):
    path = os.path.join(directory, "src", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(random.Random(seed).randbytes(size))
    os.utime(path, (SENT_TIME, SENT_TIME + seed))
    return path


class Run:
    def __init__(self, tools, work, files, receiver=None, receive_args=(), send_args=()):
        receive_tool, send_tool = tools
        self.received = os.path.join(work, "received")
        shutil.rmtree(self.received, ignore_errors=True)
        os.makedirs(self.received)
        log = os.path.join(work, "sender.log")
        command = [receive_tool, "--dir", self.received, "--sender-log", log, *receive_args]
        if receiver:
            command += ["--receiver-command", receiver]
        command += ["--", send_tool, *send_args, *files]
        completed = subprocess.run(command, capture_output=True, text=True, timeout=120,
                                   env=dict(os.environ, TZ="UTC0"))
        self.output = completed.stdout
        with open(log, errors="replace") as f:
            self.sender_log = f.read()
        lines = self.sender_log.splitlines()
        self.statuses = [l[len("status: "):] for l in lines if l.startswith("status: ")]
        results = [l for l in lines if l.startswith("result: ")]
        self.result = int(results[-1].split()[1]) if results else None
        self.check(completed.returncode == 0, f"tool exit {completed.returncode}: {completed.stderr}")
        ends = [l for l in self.output.splitlines() if l.startswith(("receiver: ", "result: "))]
        self.receiver = ends[-1] if ends else None

    def check(self, condition, message):
        if not condition:
            raise Failure(f"{message}\n--- receive tool ---\n{self.output}"
                          f"--- sender ---\n{self.sender_log}")

    def completed(self):
        self.check(self.result == 0, f"send result {self.result}, expected 0")
        self.check(self.receiver in ("receiver: exit 0", "result: 0"),
                   f"receiver ended with {self.receiver}")

    def same_file(self, source):
        target = os.path.join(self.received, os.path.basename(source))
        self.check(os.path.isfile(target), f"{target} was not received")
        with open(source, "rb") as a, open(target, "rb") as b:
            self.check(a.read() == b.read(), f"{target} differs from what was sent")
        sent, got = int(os.stat(source).st_mtime), int(os.stat(target).st_mtime)
        self.check(sent == got, f"{target} dated {got}, sent {sent}")

    def only(self, sources):
        names = sorted(os.path.basename(s) for s in sources)
        self.check(sorted(os.listdir(self.received)) == names,
                   f"received {sorted(os.listdir(self.received))}, expected {names}")


RB = "rb"


def case_blocks128_to_rb(tools, work):
    source = make_file(work, "small.dat", 700, 1)
    run = Run(tools, work, [source], RB)
    run.completed()
    run.same_file(source)
    run.check("Sent 128 byte block 6" in run.statuses, "128-byte blocks expected")
    run.check(not any("1024 byte" in s for s in run.statuses), "no 1024-byte block expected")


def case_blocks1k_to_rb(tools, work):
    # 48 whole 1K blocks, then a rest of 848 bytes in 128-byte blocks.
    source = make_file(work, "one-k.bin", 50000, 2)
    run = Run(tools, work, [source], RB)
    run.completed()
    run.same_file(source)
    run.check("Sent 1024 byte block 48" in run.statuses, "1024-byte blocks expected")
    run.check("Sent 128 byte block 55" in run.statuses, "the rest in 128-byte blocks expected")


def case_batch_to_rb(tools, work):
    sources = [make_file(work, "first.dat", 12345, 5), make_file(work, "empty.txt", 0, 6),
               make_file(work, "third.bin", 1024 * 7, 7), make_file(work, "last.log", 1, 8)]
    run = Run(tools, work, sources, RB)
    run.completed()
    for source in sources:
        run.same_file(source)
    run.only(sources)


def case_large_to_rb(tools, work):
    source = make_file(work, "ten-mb.bin", 10 * 1024 * 1024, 9)
    run = Run(tools, work, [source], RB)
    run.completed()
    run.same_file(source)


def case_batch_to_own_receive(tools, work):
    sources = [make_file(work, "alpha.bin", 3000, 10), make_file(work, "empty.txt", 0, 11),
               make_file(work, "beta.bin", 1024 * 1024 + 77, 12)]
    run = Run(tools, work, sources)
    run.completed()
    for source in sources:
        run.same_file(source)
    run.only(sources)


def case_checksum_to_own_receive(tools, work):
    # Our receive asks for the first data block with NAK after three unanswered C requests: the
    # rest of the file comes in 128-byte blocks with the 8-bit checksum.
    source = make_file(work, "summed.bin", 5000, 13)
    run = Run(tools, work, [source], receive_args=["--checksum"])
    run.completed()
    run.same_file(source)
    run.check("Sent 128 byte block 40" in run.statuses, "128-byte blocks expected")
    run.check(not any("1024 byte" in s for s in run.statuses), "no 1024-byte block expected")


def case_receiver_cancels(tools, work):
    source = make_file(work, "cut.bin", 2 * 1024 * 1024, 14)
    run = Run(tools, work, [source], receive_args=["--escape-after", "100000"])
    run.check(run.result == -1, f"send result {run.result}, expected -1")
    run.check("Cancelled by the receiver" in run.statuses, "cancel message expected")
    run.check(run.receiver == "result: -2", f"receiver ended with {run.receiver}")


def case_escape_cancels_rb(tools, work):
    source = make_file(work, "stopped.bin", 2 * 1024 * 1024, 15)
    run = Run(tools, work, [source], RB, send_args=["--escape-after", "100000"])
    run.check(run.result == -2, f"send result {run.result}, expected -2 (aborted)")
    run.check("Transfer aborted..." in run.statuses, "abort message expected")
    run.check(run.receiver not in (None, "receiver: exit 0"), f"rb ended with {run.receiver}")


CASES = cases_defined_in(globals())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--receive-tool", required=True)
    parser.add_argument("--send-tool", required=True)
    add_case_options(parser, CASES)
    arguments = parser.parse_args()
    if shutil.which("rb") is None:
        print("rb not found: install lrzsz", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix=f"quirno-ysend-{arguments.case}-")
    tools = (os.path.abspath(arguments.receive_tool), os.path.abspath(arguments.send_tool))
    try:
        CASES[arguments.case](tools, work)
    except Failure as failure:
        print(f"FAIL {arguments.case}: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"ok {arguments.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
