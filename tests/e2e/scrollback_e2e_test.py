#!/usr/bin/env python3
"""The scrollback view of the real program in tmux, while a line of the test's own keeps sending.

    scrollback_e2e_test.py --quirno PATH --case NAME

Cases:
  ascii    25 rows: PgUp while the readings arrive; the view holds still, shows its last row and
           takes typed keys without sending them; End brings back the live screen, which has
           gone on; the log holds every byte.
  hex_50   the same in HEX mode on a 50-row screen.
  window_80x25, window_80x24, window_80x23, window_80x20, window_80x49_for_50
           the view in a terminal of that size: Home shows the oldest row, paging down shows
           every row, and its last row names the rows on the screen.
"""

import contextlib
import os
import re
import sys
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    case_arguments, cases_defined_in, copy_program, expect, past_about_screen, run_cases,
    start_program, wait_until)

LINES = 3000


class Line:
    """A pseudo-terminal as COM1: readings sent a few at a time, what the terminal sends kept."""

    def __init__(self, folder):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.link = os.path.join(folder, "line")
        os.symlink(os.ttyname(self.slave), self.link)
        self.keep_first(LINES)
        self.position = 0
        self.received = b""
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)

    def keep_first(self, count):
        """Sends readings 1 to count."""
        self.sent = b"".join(b"reading %05d +1.2345E+00 V\r\n" % n for n in range(1, count + 1))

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


def paged(program, line, folder, mode, rows):
    line.keep_first(120)
    options = ["/50"] if mode == 50 else []
    banner_row = rows - 2  # 0-based: the last row above the status bar
    page = rows - 2
    with start_program(program, line.link, *options, cwd=folder, height=rows) as tmux:
        past_about_screen(tmux)
        line.start()
        tmux.wait_for_text("reading 00120")
        tmux.send_keys("PPage")
        wait_until(lambda: "SCROLLBACK" in tmux.capture()[banner_row], 10, "the view")
        tmux.send_keys("Home")
        wait_until(lambda: tmux.capture()[banner_row].startswith(
            " SCROLLBACK  rows 1-%d " % page), 10, "the oldest page")
        expect(tmux.capture()[0].startswith("reading 00001"), "Home shows row 1", tmux)
        seen = set()
        while True:
            screen = tmux.capture()
            banner = screen[banner_row]
            found = re.match(r" SCROLLBACK  rows (\d+)-(\d+) of (\d+)", banner)
            expect(found, "the view's last row: %r" % banner, tmux)
            first, last, total = map(int, found.groups())
            expect(last - first + 1 == page, "a page is the rows shown", tmux)
            # The data screen started empty: row n holds reading n.
            for y in range(page):
                if screen[y].startswith("reading "):
                    number = int(screen[y][8:13])
                    expect(number == first + y, "row %d shows reading %d" % (first + y, number),
                           tmux)
                    seen.add(number)
            expect("F1-?" in screen[rows - 1], "the status bar", tmux)
            if last == total:
                break
            tmux.send_keys("NPage")
            wait_until(lambda: tmux.capture()[banner_row] != banner, 10, "the next page")
        missing = sorted(set(range(1, 121)) - seen)
        expect(not missing, "readings never shown: %s" % missing[:10], tmux)
        tmux.send_keys("End")
        tmux.send_keys("M-x")
        expect(tmux.wait_for_exit() == 0, "exit status", tmux)


def case_window_80x25(program, line, folder):
    paged(program, line, folder, 25, 25)


def case_window_80x24(program, line, folder):
    paged(program, line, folder, 25, 24)


def case_window_80x23(program, line, folder):
    paged(program, line, folder, 25, 23)


def case_window_80x20(program, line, folder):
    paged(program, line, folder, 25, 20)


def case_window_80x49_for_50(program, line, folder):
    paged(program, line, folder, 50, 49)


CASES = cases_defined_in(globals())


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
