#!/usr/bin/env python3
"""Data logging and the command buffer, end to end: the built terminal in tmux.

    log_e2e_test.py --quirno PATH --sim PATH --case NAME [--megabytes N]

Cases:
  flood_ascii, flood_hex   F3 to a named file, then quirno-sim floods random bytes; Alt-X;
                           the log must equal the flood byte for byte.
  flood_starts_logging     F3 while the flood runs: the log is an unbroken stretch of the flood.
  sigterm, hangup, alt_x   bytes trickle in too closely to be flushed, so they wait in the log
                           buffer; the program is ended by SIGTERM, by its terminal going away
                           (SIGHUP) or by Alt-X: all of them must be in the file.
  resend                   ID and Enter, then Up and Enter: quirno-sim answers twice.
"""

import os
import random
import signal
import sys
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    Failure, Simulator, case_arguments, cases_defined_in, copy_program, expect, past_about_screen,
    program_command, run_cases, wait_until)
from tmux_harness import TmuxSession  # noqa: E402


def file_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return -1


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Terminal(TmuxSession):
    """A copy of quirno in folder (so it starts without a settings file), COM1 mapped to a
    path, in an 80 x 25 pane; past the about screen."""

    def __init__(self, quirno, folder, com1):
        super().__init__(program_command(copy_program(quirno, folder), com1), cwd=folder)
        past_about_screen(self)
        self.pid = self.program_pid()

    def program_pid(self):
        pid = self.value("#{pane_pid}")
        with open(f"/proc/{pid}/comm") as comm:
            expect(comm.read().strip() == "quirno", "quirno is not running in the pane")
        return int(pid)

    def start_log(self, name):
        self.send_keys("F3")
        self.wait_for_text("Enter Output File Name")
        self.send_text(name)
        self.send_keys("Enter")
        self.wait_for_text("F3-LOG")

    def ends_normally(self, timeout=30):
        status = self.wait_for_exit(timeout)
        expect(status == 0, f"exit status {status}")


class Trickle:
    """A pty of our own as the line: a few bytes every 2 ms, never 20 ms of quiet."""

    def __init__(self, folder):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.link = os.path.join(folder, "line")
        os.symlink(os.ttyname(self.slave), self.link)
        self.sent = bytearray()
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        generator = random.Random(7)
        self.pattern = generator.randbytes(1 << 16)

    def run(self):
        position = 0
        while self.running:
            chunk = self.pattern[position:position + 3]
            position = (position + 3) % (len(self.pattern) - 3)
            with self.lock:
                os.write(self.master, chunk)
                self.sent += chunk
            time.sleep(0.002)

    def stop(self):
        self.running = False
        if self.thread.is_alive():
            self.thread.join()
        with self.lock:
            return bytes(self.sent)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def flood(options, folder, hex_mode):
    size = int(options.megabytes * 1_000_000)
    data = random.Random(size).randbytes(size)
    flood_file = os.path.join(folder, "flood.bin")
    with open(flood_file, "wb") as f:
        f.write(data)
    with open(os.path.join(folder, "reopen.scr"), "w") as f:
        f.write("$C COM1:115200,N,8,1\n")
    link = os.path.join(folder, "sim")
    log = os.path.join(folder, "flood.log")
    # The port is missing until quirno-sim starts, so the flood begins only when the script
    # opens it again, with the log already running.
    with Terminal(options.quirno, folder, link) as terminal:
        if hex_mode:
            terminal.send_keys("F4")
            terminal.wait_for_text("F4- HEX")
        terminal.start_log("flood.log")
        simulator = Simulator(options.sim, link, "--flood", str(size), "--flood-file", flood_file)
        try:
            terminal.send_keys("F2")
            terminal.wait_for_text("Enter Script File Name")
            terminal.send_text("reopen.scr")
            terminal.send_keys("Enter")
            wait_until(lambda: file_size(log) >= size, 60 + size / 1e6, "the flood in the log")
            terminal.send_keys("M-x")
            terminal.ends_normally()
        finally:
            simulator.stop()
    logged = read(log)
    expect(len(logged) == size, f"{len(logged)} bytes logged of {size}")
    if logged != data:
        first = next(i for i in range(size) if logged[i] != data[i])
        raise Failure(f"the log differs from the flood at byte {first}")


def case_flood_ascii(options, folder):
    flood(options, folder, False)


def case_flood_hex(options, folder):
    flood(options, folder, True)


def case_flood_starts_logging(options, folder):
    pattern = random.Random(11).randbytes(1 << 20)
    pattern_file = os.path.join(folder, "pattern.bin")
    with open(pattern_file, "wb") as f:
        f.write(pattern)
    link = os.path.join(folder, "sim")
    log = os.path.join(folder, "late.log")
    # Far more than passes while the test types; Alt-X cuts it short.
    simulator = Simulator(options.sim, link, "--flood", "1000000000", "--flood-file",
                          pattern_file)
    try:
        with Terminal(options.quirno, folder, link) as terminal:
            terminal.start_log("late.log")
            wait_until(lambda: file_size(log) > 3_000_000, 60, "flood bytes in the log")
            terminal.send_keys("M-x")
            terminal.ends_normally()
    finally:
        simulator.stop()
    logged = read(log)
    # The flood repeats the pattern, so the log may start in the pattern's last 4 KiB and wrap.
    start = (pattern + pattern[:4096]).find(logged[:4096])
    expect(start >= 0, "the log's first bytes are not in the flood")
    repeats = (start + len(logged)) // len(pattern) + 1
    expect((pattern * repeats)[start:start + len(logged)] == logged,
           "the log is not an unbroken stretch of the flood")


def waiting_bytes_survive(options, folder, how):
    log = os.path.join(folder, "trickle.log")
    line = Trickle(folder)
    try:
        with Terminal(options.quirno, folder, line.link) as terminal:
            terminal.start_log("trickle.log")
            line.thread.start()
            time.sleep(1.5)
            before = file_size(log)
            expect(before < len(line.sent) - 100,
                   "the trickle was flushed: no bytes were waiting in the buffer")
            pid = terminal.pid
            if how == "alt_x":
                terminal.send_keys("M-x")
            elif how == "hangup":
                terminal.kill()  # the terminal goes away: the program gets SIGHUP
            else:
                os.kill(pid, how)
            sent_before_end = len(line.sent)
            if how == "hangup":
                wait_until(lambda: not os.path.exists(f"/proc/{pid}"), 20, "quirno to end")
            else:
                terminal.ends_normally()
            sent = line.stop()
    finally:
        line.stop()
        line.close()
    logged = read(log)
    expect(len(logged) > before, "the bytes waiting in the buffer were not written")
    expect(logged == sent[:len(logged)], "the log differs from the bytes sent")
    # The last few bytes sent may not have been taken by the loop before it stopped (they were
    # never received); a slow machine gets 200 ms of them.
    expect(len(logged) >= sent_before_end - 300,
           f"{len(logged)} bytes logged of {sent_before_end} sent before the end")


def case_sigterm(options, folder):
    waiting_bytes_survive(options, folder, signal.SIGTERM)


def case_hangup(options, folder):
    waiting_bytes_survive(options, folder, "hangup")


def case_alt_x(options, folder):
    waiting_bytes_survive(options, folder, "alt_x")


def case_resend(options, folder):
    link = os.path.join(folder, "sim")
    simulator = Simulator(options.sim, link)
    try:
        with Terminal(options.quirno, folder, link) as terminal:
            terminal.send_text("ID")
            terminal.send_keys("Enter")
            terminal.wait_for_text("simulated meter")
            terminal.send_keys("Up")
            terminal.wait_for_text("Command Buffer")
            expect("\u2551 ID " in terminal.text(), "the command buffer does not offer ID")
            terminal.send_keys("Enter")
            terminal.wait_until(lambda: terminal.text().count("simulated meter") == 2,
                                what="the second answer")
            # The instrument echoes what it receives: ID and CR, once more.
            expect(terminal.text().count("> ID") == 1, "the line was not sent again as ID, CR")
            terminal.send_keys("M-x")
            terminal.ends_normally()
    finally:
        simulator.stop()


CASES = cases_defined_in(globals())


if __name__ == "__main__":
    arguments = case_arguments(CASES)
    arguments.add_argument("--megabytes", type=float, default=4)
    sys.exit(run_cases(CASES, "quirno-log-e2e-", parser=arguments))
