#!/usr/bin/env python3
"""The YMODEM receive window end to end: the built terminal in tmux receives a file that
Debian's lrzsz `sb` sends over pseudo-terminals.

    ymodem_window_e2e_test.py --quirno PATH --case NAME

Cases:
  key      Ctrl-PgDn starts the receive.
  script   the command-line script command /$Y starts it.
  xonxoff  Ctrl-PgDn with --flow=xonxoff, a file full of DC1 and DC3: the transfer has software
           flow control off, the line has it on again afterwards.

Each case checks that the file arrives byte for byte, that the window showed the whole file
(100 % and a full bar) and then "END Receive", that it closes by itself, and that the data
screen is as it was before.
"""

import contextlib
import fcntl
import os
import random
import select
import shutil
import subprocess
import sys
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    Failure, case_arguments, copy_program, expect, past_about_screen, run_cases, start_program)

FILE_NAME = "RUN01.DAT"
FILE_SIZE = 3000  # two 1024-byte blocks and a short rest
FULL_BAR = "\u2588" * 50 + "  100% "  # the bar, the blank column, the percentage field

# 0-based pane rows of the window on a 25-row screen (its top is row 25 / 2 - 3 = 9).
TITLE_ROW, LABEL_ROW, BAR_ROW, FOOTER_ROW = 8, 9, 11, 13


class Line:
    """Two pseudo-terminals joined by a relay, one thread a direction: sb sits on one, the
    terminal's COM1 on the other, so that sb's terminal settings never reach the terminal's
    line. Both slaves stay open here, so neither master sees a hang-up while a side is
    between programs."""

    def __init__(self):
        self.sender_master, self.sender_slave = os.openpty()
        self.receiver_master, self.receiver_slave = os.openpty()
        tty.setraw(self.receiver_slave)
        self.receiver_path = os.ttyname(self.receiver_slave)
        self.stopping = threading.Event()
        self.threads = [
            threading.Thread(target=self._copy, args=(self.sender_master, self.receiver_master),
                             daemon=True),
            threading.Thread(target=self._copy, args=(self.receiver_master, self.sender_master),
                             daemon=True),
        ]
        for thread in self.threads:
            thread.start()

    def _copy(self, source, target):
        while not self.stopping.is_set():
            ready, _, _ = select.select([source], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(source, 4096)
            except OSError:
                time.sleep(0.05)
                continue
            while data and not self.stopping.is_set():
                try:
                    data = data[os.write(target, data):]
                except BlockingIOError:
                    time.sleep(0.01)

    def start_sender(self, arguments, cwd, log):
        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        return subprocess.Popen(["sb", *arguments], cwd=cwd, stdin=self.sender_slave,
                                stdout=self.sender_slave, stderr=log, start_new_session=True,
                                preexec_fn=take_terminal)

    def close(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join(timeout=5)
        for fd in (self.sender_master, self.sender_slave, self.receiver_master,
                   self.receiver_slave):
            os.close(fd)


class Watch:
    """Captures the pane every few tens of milliseconds until the window has come and gone,
    noting what it showed on the way."""

    def __init__(self, tmux):
        self.tmux = tmux
        self.opened = False
        self.full = False
        self.ended_after_full = False

    def run(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            screen = self.tmux.capture()
            shown = "YMODEM Receive" in screen[TITLE_ROW]
            if shown:
                self.opened = True
                if FULL_BAR in screen[BAR_ROW] and FILE_NAME in screen[LABEL_ROW] \
                        and str(FILE_SIZE) in screen[LABEL_ROW]:
                    self.full = True
                if self.full and "END Receive" in screen[FOOTER_ROW]:
                    self.ended_after_full = True
            elif self.opened:
                return
            time.sleep(0.02)
        raise Failure("the window did not come and go in time; screen:\n" + self.tmux.text())


def software_flow_on(descriptor):
    """Whether the terminal set XON/XOFF on its side of the line."""
    iflag = termios.tcgetattr(descriptor)[0]
    return iflag & (termios.IXON | termios.IXOFF) == termios.IXON | termios.IXOFF


def receive(program, line, work, start_receive, *options, flow_after=False):
    """With flow_after, the file is made of DC1 and DC3 in good part, and the line must have
    XON/XOFF on again once the receive is over."""
    source = os.path.join(work, "source")
    os.makedirs(source)
    sent = random.Random(7).randbytes(FILE_SIZE)
    if flow_after:
        sent = bytes(b if i % 3 else (0x11, 0x13)[i % 2] for i, b in enumerate(sent))
    with open(os.path.join(source, FILE_NAME), "wb") as f:
        f.write(sent)

    with open(os.path.join(work, "sender.log"), "wb") as log:
        sender = line.start_sender(["-k", FILE_NAME], source, log)
    try:
        with start_program(program, line.receiver_path, *options, cwd=work) as tmux:
            before = start_receive(tmux)
            watch = Watch(tmux)
            watch.run(timeout=60)
            expect(watch.full, "the window never showed the whole file", tmux)
            expect(watch.ended_after_full, "no END Receive after the whole file", tmux)
            expect(sender.wait(timeout=30) == 0, "sb did not finish the batch")
            received = os.path.join(work, FILE_NAME)
            expect(os.path.isfile(received), "the file was not received", tmux)
            with open(received, "rb") as f:
                expect(f.read() == sent, "the received file differs from the one sent")
            if before is not None:
                expect(tmux.capture() == before, "the data screen was not restored", tmux)
            if flow_after:
                expect(software_flow_on(line.receiver_slave), "XON/XOFF on again", tmux)
            tmux.send_keys("M-x")
            expect(tmux.wait_for_exit() == 0, "exit status", tmux)
    finally:
        if sender.poll() is None:
            sender.kill()
            sender.wait()


def case_key(program, line, work):
    def start(tmux):
        past_about_screen(tmux)
        before = tmux.capture()
        tmux.send_keys("C-NPage")
        return before

    receive(program, line, work, start)


def case_script(program, line, work):
    def start(tmux):
        # The script command runs in the first quiet pass after the about screen.
        past_about_screen(tmux)
        return None

    receive(program, line, work, start, "/$Y")


def case_xonxoff(program, line, work):
    def start(tmux):
        past_about_screen(tmux)
        expect(software_flow_on(line.receiver_slave), "XON/XOFF on before the receive", tmux)
        before = tmux.capture()
        tmux.send_keys("C-NPage")
        return before

    receive(program, line, work, start, "--flow=xonxoff", flow_after=True)


CASES = {"key": case_key, "script": case_script, "xonxoff": case_xonxoff}


@contextlib.contextmanager
def program_with_line(options, folder):
    """A case's arguments (program, line, folder): a copy of the program in folder and the
    relayed line that sb is started on."""
    if shutil.which("sb") is None:
        raise Failure("lrzsz's sb is not installed")
    line = Line()
    try:
        yield copy_program(options.quirno, folder), line, folder
    finally:
        line.close()


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-ymodem-window-e2e-", program_with_line,
                       case_arguments(CASES, sim=False)))
