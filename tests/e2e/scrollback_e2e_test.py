#!/usr/bin/env python3
"""The scrollback view of the real program in tmux, while a line of the test's own keeps sending.

    scrollback_e2e_test.py --quirno PATH --case NAME

Cases:
  ascii    25 rows: PgUp while the readings arrive; the view holds still, shows its last row and
           takes typed keys without sending them; End brings back the live screen, which has
           gone on; the log holds every byte.
  hex_50   the same in HEX mode on a 50-row screen.
"""

import contextlib
import os
import sys
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    case_arguments, copy_program, expect, past_about_screen, run_cases, start_program,
    wait_until)

LINES = 3000


class Line:
    """A pseudo-terminal as COM1: readings sent a few at a time, what the terminal sends kept."""

    def __init__(self, folder):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.link = os.path.join(folder, "line")
        os.symlink(os.ttyname(self.slave), self.link)
        self.sent = b"".join(b"reading %05d +1.2345E+00 V\r\n" % n for n in range(1, LINES + 1))
        self.position = 0
        self.received = b""
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)

    def start(self):
        self.thread.start()

    def run(self):
        while self.running and self.position < len(self.sent):
            chunk = self.sent[self.position:self.position + 290]  # ten readings
            os.write(self.master, chunk)
            self.position += len(chunk)
            time.sleep(0.01)
            self.drain()
        while self.running:
            time.sleep(0.02)
            self.drain()

    def drain(self):
        import select
        while select.select([self.master], [], [], 0)[0]:
            self.received += os.read(self.master, 4096)

    def close(self):
        self.running = False
        if self.thread.is_alive():
            self.thread.join()
        os.close(self.master)
        os.close(self.slave)


def view(program, line, folder, rows, hex_mode):
    options = ["/50"] if rows == 50 else []
    banner_row = rows - 2  # 0-based: the data screen's last row
    with start_program(program, line.link, *options, cwd=folder, height=rows) as tmux:
        past_about_screen(tmux)
        if hex_mode:
            tmux.send_keys("F4")
            tmux.wait_for_text("F4- HEX")
        tmux.send_keys("F3")
        tmux.wait_for_text("Enter Output File Name")
        tmux.send_text("lines.log")
        tmux.send_keys("Enter")
        tmux.wait_for_text("F3-LOG")
        line.start()
        wait_until(lambda: line.position > len(line.sent) // 4, 30, "a quarter of the readings")
        tmux.send_keys("PPage")
        wait_until(lambda: "SCROLLBACK" in tmux.capture()[banner_row], 10, "the view")
        held = tmux.capture()
        tmux.send_text("typed")
        tmux.send_keys("Enter")
        time.sleep(0.5)
        expect(line.position < len(line.sent), "the readings ended too soon for this test")
        expect(tmux.capture() == held, "the view moved while data arrived", tmux)
        wait_until(lambda: line.position == len(line.sent), 60, "all readings sent")
        time.sleep(0.5)
        expect(tmux.capture() == held, "the view moved while data arrived", tmux)
        tmux.send_keys("End")
        wait_until(lambda: "SCROLLBACK" not in tmux.text(), 10, "the live screen")
        if not hex_mode:
            wait_until(lambda: "reading %05d" % LINES in tmux.text(), 10, "the last reading")
        tmux.send_keys("M-x")
        expect(tmux.wait_for_exit() == 0, "exit status", tmux)
    with open(os.path.join(folder, "lines.log"), "rb") as f:
        expect(f.read() == line.sent, "the log differs from what was sent")
    expect(line.received == b"", f"keys reached the line: {line.received!r}")


def case_ascii(program, line, folder):
    view(program, line, folder, 25, False)


def case_hex_50(program, line, folder):
    view(program, line, folder, 50, True)


CASES = {"ascii": case_ascii, "hex_50": case_hex_50}


@contextlib.contextmanager
def program_with_line(options, folder):
    line = Line(folder)
    try:
        yield copy_program(options.quirno, folder), line, folder
    finally:
        line.close()


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-scrollback-e2e-", program_with_line,
                       case_arguments(CASES, sim=False)))
