#!/usr/bin/env python3
"""The real program on a pseudo-terminal that this script plays as its terminal: answers to the
start-up questions that come whole, late, split, without end or 100 KB long, and a terminal that
goes away.

    fake_terminal_e2e_test.py --quirno PATH --case NAME

COM1 is a second pseudo-terminal, the instrument's line; whatever reaches it is kept. Only what
the test types after the answers may arrive there.
"""

import contextlib
import os
import select
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    QuietLine, case_arguments, cases_defined_in, copy_program, expect, first_difference,
    run_cases, wait_until)

QUESTIONS = b"\x1b[?1036$p\x1b[?1039$p\x1bP$q q\x1b\\\x1b[c"
ALT_QUESTIONS = b"\x1b[?1036$p\x1b[?1039$p\x1b[c"
# xterm's answers with its default resources.
XTERM = b"\x1b[?1036;2$y\x1b[?1039;2$y\x1bP1$r2 q\x1b\\\x1b[?64;1;2;6;22c"
# What xterm answers when it is asked again after the request for Esc-prefixed Alt.
XTERM_AFTER_REQUEST = b"\x1b[?1036;1$y\x1b[?1039;1$y\x1b[?64;1;2;6;22c"
TYPED = b"typed\r"


class FakeTerminal:
    """The program on a pseudo-terminal of ours: its output is kept, what it is sent is written
    to it. The pty is not its controlling terminal, so closing our side is a plain end of input."""

    def __init__(self, program, line, folder):
        self.master, slave = os.openpty()
        os.set_blocking(self.master, True)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.process = subprocess.Popen([program, "/COM1=" + line.path], stdin=slave,
                                        stdout=slave, stderr=slave, cwd=folder, env=env,
                                        start_new_session=True)
        os.close(slave)
        self.output = b""
        self.lock = threading.Lock()
        self.closing = threading.Event()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        # Never blocked in a read: a read in progress would keep the terminal open after close().
        while not self.closing.is_set():
            if not select.select([self.master], [], [], 0.05)[0]:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.output += data

    def seen(self):
        with self.lock:
            return self.output

    def wait_for(self, text, timeout=10):
        wait_until(lambda: text in self.seen(), timeout, repr(text))

    def send(self, data):
        os.write(self.master, data)

    def close(self):
        """The terminal goes away."""
        self.closing.set()
        self.thread.join()
        if self.master >= 0:
            os.close(self.master)
            self.master = -1

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)
        self.close()


def typed_after(terminal, line, about_key=b" "):
    """Passes the about screen, types TYPED and ends with Alt-X: only TYPED may reach the line."""
    terminal.send(about_key)
    time.sleep(0.3)
    terminal.send(TYPED)
    got = line.written(1.0)
    expect(got == TYPED, "only the typed keys on the line: " + first_difference(TYPED, got))
    terminal.send(b"\x1bx")
    expect(terminal.process.wait(timeout=10) == 0, "Alt-X ends the program")
    expect(line.written() == b"", "nothing more on the line")


def answered(program, folder, answer):
    """Starts the program and gives it answer(terminal) once it has asked."""
    line = QuietLine()
    terminal = FakeTerminal(program, line, folder)
    try:
        terminal.wait_for(QUESTIONS)
        answer(terminal)
        terminal.wait_for(b"Press any key to continue", 15)
        time.sleep(0.3)
        typed_after(terminal, line)
    finally:
        terminal.stop()
        line.close()


def case_whole(program, folder):
    def answer(terminal):
        terminal.send(XTERM)
        terminal.wait_for(b"\x1b[?1039h" + ALT_QUESTIONS)
        terminal.send(XTERM_AFTER_REQUEST)
    answered(program, folder, answer)


def case_late(program, folder):
    """Everything after the program has stopped waiting for it."""
    def answer(terminal):
        time.sleep(0.6)
        terminal.send(XTERM)
    answered(program, folder, answer)


def case_late_tail(program, folder):
    """A mode report's last byte a second after the rest."""
    def answer(terminal):
        terminal.send(XTERM[:10])
        time.sleep(1.0)
        terminal.send(XTERM[10:])
    answered(program, folder, answer)


def case_split(program, folder):
    """A byte at a time, and each Esc alone for longer than a lone Esc key waits."""
    def answer(terminal):
        for byte in XTERM:
            terminal.send(bytes([byte]))
            time.sleep(0.1 if byte == 0x1B else 0.005)
    answered(program, folder, answer)


def case_long(program, folder):
    """A mode report of 100 KB, then the rest."""
    def answer(terminal):
        terminal.send(b"\x1b[?1036;" + b"9" * 100000 + b"$y" + XTERM[11:])
    answered(program, folder, answer)


def case_endless(program, folder):
    """A mode report whose digits keep coming while the program starts and shows its first
    screen, then its end: the keys typed after it arrive."""
    line = QuietLine()
    terminal = FakeTerminal(program, line, folder)
    stop = threading.Event()

    def flood():
        while not stop.is_set():
            try:
                terminal.send(b"9" * 4096)
            except OSError:
                return
            time.sleep(0.001)
    try:
        terminal.wait_for(QUESTIONS)
        terminal.send(b"\x1b[?1036;")
        flooding = threading.Thread(target=flood, daemon=True)
        flooding.start()
        terminal.wait_for(b"Press any key to continue", 15)
        time.sleep(0.5)
        stop.set()
        flooding.join()
        typed_after(terminal, line, b"$y ")  # the report's end, then the key for the about screen
    finally:
        stop.set()
        terminal.stop()
        line.close()


def case_terminal_goes_away(program, folder):
    """The terminal closes under the running program: it ends, and sends nothing to the line."""
    line = QuietLine()
    terminal = FakeTerminal(program, line, folder)
    try:
        terminal.wait_for(QUESTIONS)
        terminal.send(XTERM)
        terminal.wait_for(b"Press any key to continue", 15)
        terminal.send(b" ")
        time.sleep(0.5)
        terminal.close()
        status = terminal.process.wait(timeout=10)
        expect(status == 0, "the program ended as on Alt-X (status %s)" % status)
        got = line.written(1.0)
        expect(got == b"", "nothing reached the line: %r" % got)
    finally:
        terminal.stop()
        line.close()


CASES = cases_defined_in(globals())


@contextlib.contextmanager
def with_program(options, folder):
    yield copy_program(options.quirno, folder), folder


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-fake-terminal-e2e-", with_program,
                       case_arguments(CASES, sim=False)))
