#!/usr/bin/env python3
"""Reliability end to end: the built terminal in tmux (or on a pseudo-terminal of the test's own)
against quirno-sim.

    reliability_e2e_test.py --quirno PATH --sim PATH --case NAME

Cases:
  unplug          logging while a flood runs, quirno-sim unplugs its line (the port hangs up and
                  its path goes) and plugs it in again behind the same link: "{COM1 lost}" and
                  "{COM1 reopened}" on the screen and in the log, the log an unbroken stretch of
                  the flood up to the loss, the instrument's answer after the reopen, the status
                  bar unchanged, and hardly any CPU used while the device is gone.
  terminal_gone   the program's terminal closes without a hang-up signal (standard input gives
                  EIO): the program ends by itself, with the bytes waiting in the log buffer in the
                  log.
  signals         SIGPIPE does not end the program; SIGTERM, SIGINT and SIGHUP while a popup waits
                  for a key end it as Alt-X does, with the log flushed.
  resize_popup    the window is resized, also smaller than the screen, while the help is open: the
                  help is whole again at the old size, and the data screen is back after Esc.
  two_instances   a second terminal on the same line cannot open it while the first holds it.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from log_e2e_test import (  # noqa: E402
    Failure, Simulator, Terminal, Trickle, expect, file_size, read, wait_until)
from e2e_support import add_case_options, cases_defined_in, first_difference  # noqa: E402
from tmux_harness import TmuxError  # noqa: E402

ID_ANSWER = b"ID\r\nQUIRNO-SIM simulated meter, serial 0001, firmware 1.0\r\n"


def cpu_seconds(pid):
    """User and system time of a process so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def status_row(terminal):
    return terminal.capture()[-1]


def line_pattern(lines):
    """Numbered text lines, so that any few kilobytes of the flood say where they came from
    and hold no brace."""
    return b"".join(b"flood line %07d of the reliability test\r\n" % i for i in range(lines))


def case_unplug(options, folder):
    pattern = line_pattern(40000)
    pattern_file = os.path.join(folder, "pattern.txt")
    with open(pattern_file, "wb") as f:
        f.write(pattern)
    link = os.path.join(folder, "sim")
    log = os.path.join(folder, "unplug.log")
    simulator = Simulator(options.sim, link, "--flood", "1000000000", "--flood-file",
                          pattern_file)
    try:
        with Terminal(options.quirno, folder, link) as terminal:
            terminal.start_log("unplug.log")
            status = status_row(terminal)
            wait_until(lambda: file_size(log) > 2_000_000, 60, "flood bytes in the log")

            simulator.process.send_signal(signal.SIGUSR1)
            terminal.wait_for_text("{COM1 lost}")
            # Four reopen tries a second and nothing else: far from a spinning loop.
            before = cpu_seconds(terminal.pid)
            time.sleep(2)
            used = cpu_seconds(terminal.pid) - before
            expect(used < 0.3, f"{used:.2f} s of CPU in 2 s while the device was gone")
            expect(status_row(terminal) == status, "the status bar changed while the port was lost")

            simulator.process.send_signal(signal.SIGUSR2)
            terminal.wait_for_text("{COM1 reopened}")
            terminal.send_text("ID")
            terminal.send_keys("Enter")
            terminal.wait_for_text("simulated meter")
            expect(status_row(terminal) == status, "the status bar changed after the reopen")
            terminal.send_keys("M-x")
            terminal.ends_normally()
    finally:
        simulator.stop()

    logged = read(log)
    marks = b"{COM1 lost}\r\n{COM1 reopened}\r\n"
    expect(logged.count(marks) == 1, "the log does not hold the two annotations, in order, once")
    flooded, answered = logged.split(marks)
    # The flood repeats the pattern, so the log may start in the pattern's last 4 KiB and wrap.
    start = (pattern + pattern[:4096]).find(flooded[:4096])
    expect(start >= 0, "the log's first bytes are not in the flood")
    repeats = (start + len(flooded)) // len(pattern) + 1
    expected = (pattern * repeats)[start:start + len(flooded)]
    # An unplugged pseudo-terminal's kernel buffers are thrown away at the hang-up, and a page
    # already on its way may still arrive after the gap: only the last few KiB before the loss may
    # skip ahead, and what follows the gap must still be the flood.
    tail = b""
    if expected != flooded:
        parted = next(i for i, (a, b) in enumerate(zip(expected, flooded)) if a != b)
        tail = flooded[parted:]
    expect(len(tail) <= 8192 and tail in pattern * 2,
           "the log up to the loss is not an unbroken stretch of the flood; "
           + first_difference(expected, flooded))
    expect(answered.startswith(ID_ANSWER),
           f"after the reopen the log holds {answered[:80]!r}, not the instrument's answer")


class OwnTerminal:
    """quirno on a pseudo-terminal of the test's own that is not its controlling terminal, so
    that closing it gives the program no SIGHUP: only its input fails. Output is drained."""

    def __init__(self, quirno, folder, com1):
        # A copy of its own, so that it starts without a settings file.
        program = os.path.join(folder, "quirno")
        shutil.copy(quirno, program)
        self.master, slave = os.openpty()
        self.output = bytearray()
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            [program, "/COM1=" + com1], stdin=slave, stdout=slave, stderr=slave, cwd=folder,
            env={**os.environ, "TERM": "xterm"}, start_new_session=True)
        os.close(slave)
        self.reader = threading.Thread(target=self.drain, daemon=True)
        self.reader.start()

    def drain(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.output += chunk

    def shown(self, text):
        with self.lock:
            return text.encode() in self.output

    def type(self, data):
        os.write(self.master, data)

    def close(self):
        os.close(self.master)


def case_terminal_gone(options, folder):
    line = Trickle(folder)
    log = os.path.join(folder, "gone.log")
    terminal = OwnTerminal(options.quirno, folder, line.link)
    try:
        wait_until(lambda: terminal.shown("Press any key"), 20, "the about screen")
        terminal.type(b" ")
        terminal.type(b"\x1bOR")  # F3
        wait_until(lambda: terminal.shown("Enter Output File Name"), 20, "the log prompt")
        terminal.type(b"gone.log\r")
        wait_until(lambda: os.path.exists(log), 20, "the log file")
        line.thread.start()
        time.sleep(1.5)
        expect(file_size(log) < len(line.sent) - 100,
               "the trickle was flushed: no bytes were waiting in the buffer")
        sent_before_end = len(line.sent)
        terminal.close()
        status = terminal.process.wait(timeout=20)
        sent = line.stop()
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end when its terminal went away")
    finally:
        line.stop()
        line.close()
        if terminal.process.poll() is None:
            terminal.process.kill()
            terminal.process.wait()
    expect(status == 0, f"exit status {status}")
    logged = read(log)
    expect(logged == sent[:len(logged)], "the log differs from the bytes sent")
    expect(len(logged) >= sent_before_end - 300,
           f"{len(logged)} bytes logged of {sent_before_end} sent before the end")


def case_signals(options, folder):
    link = os.path.join(folder, "sim")
    simulator = Simulator(options.sim, link)
    try:
        popups = {signal.SIGTERM: ("F1", "Help Screen"),
                  signal.SIGINT: ("F5", "Serial Port Setup"),
                  signal.SIGHUP: ("Up", "Command Buffer")}
        for number, (key, title) in popups.items():
            name = signal.Signals(number).name
            log = f"{name}.log"
            with Terminal(options.quirno, folder, link) as terminal:
                terminal.start_log(log)
                terminal.send_text("ID")
                terminal.send_keys("Enter")
                terminal.wait_for_text("simulated meter")
                os.kill(terminal.pid, signal.SIGPIPE)
                terminal.send_text("ID")
                terminal.send_keys("Enter")
                terminal.wait_until(lambda: terminal.text().count("simulated meter") == 2,
                                    what=f"an answer after SIGPIPE (before {name})")
                terminal.send_keys(key)
                terminal.wait_for_text(title)
                os.kill(terminal.pid, number)
                terminal.ends_normally()
                expect("terminated normally" in terminal.text(history=True),
                       f"no closing message after {name}")
            expect(read(os.path.join(folder, log)).count(ID_ANSWER) == 2,
                   f"the log after {name} lacks the two answers")
    finally:
        simulator.stop()


def case_resize_popup(options, folder):
    link = os.path.join(folder, "sim")
    simulator = Simulator(options.sim, link)
    try:
        with Terminal(options.quirno, folder, link) as terminal:
            terminal.send_text("ID")
            terminal.send_keys("Enter")
            terminal.wait_for_text("simulated meter")
            data_screen = terminal.capture()
            terminal.send_keys("F1")
            terminal.wait_for_text("Help Screen")
            help_screen = terminal.capture()
            for width, height in ((100, 40), (60, 18), (80, 25)):
                terminal.resize(width, height)
                time.sleep(0.3)
            terminal.wait_until(lambda: terminal.capture() == help_screen,
                                what="the whole help screen after the resizes")
            terminal.send_keys("Escape")
            terminal.wait_until(lambda: terminal.capture() == data_screen,
                                what="the data screen as it was before the help")
            terminal.send_keys("M-x")
            terminal.ends_normally()
    finally:
        simulator.stop()


def holds(pid, device):
    """Whether the process has the device open."""
    folder = f"/proc/{pid}/fd"
    for fd in os.listdir(folder):
        try:
            if os.readlink(os.path.join(folder, fd)) == device:
                return True
        except OSError:
            pass
    return False


def case_two_instances(options, folder):
    link = os.path.join(folder, "sim")
    simulator = Simulator(options.sim, link)
    device = os.path.realpath(link)
    try:
        first_folder = os.path.join(folder, "first")
        second_folder = os.path.join(folder, "second")
        os.mkdir(first_folder)
        os.mkdir(second_folder)
        with Terminal(options.quirno, first_folder, link) as first:
            expect(holds(first.pid, device), "the first terminal did not open the line")
            with Terminal(options.quirno, second_folder, link) as second:
                expect(not holds(second.pid, device), "the second terminal holds the line too")
                second.send_text("ID")
                second.send_keys("Enter")
                first.send_text("ID")
                first.send_keys("Enter")
                first.wait_for_text("simulated meter")
                expect("simulated meter" not in second.text(),
                       "the second terminal was answered")
                second.send_keys("M-x")
                second.ends_normally()
            first.send_keys("M-x")
            first.ends_normally()
    finally:
        simulator.stop()


CASES = cases_defined_in(globals())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quirno", required=True)
    parser.add_argument("--sim", required=True)
    add_case_options(parser, CASES)
    options = parser.parse_args()
    options.quirno = os.path.abspath(options.quirno)
    options.sim = os.path.abspath(options.sim)
    with tempfile.TemporaryDirectory(prefix="quirno-reliability-") as folder:
        try:
            CASES[options.case](options, folder)
        except (Failure, TmuxError) as failure:
            print(f"FAIL {options.case}: {failure}")
            return 1
    print(f"PASS {options.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
