#!/usr/bin/env python3
"""What goes out, end to end: line mode, its history, the local echo, paced sends, in tmux
against quirno-sim with the habits of a stricter instrument.

    outgoing_e2e_test.py --quirno PATH --sim PATH --case NAME

Cases:
  line_mode      a line-parsing instrument answers *IDN? sent in line mode, not typed key by key
  history        Up and Down in line mode bring back earlier lines; Enter sends one again
  echo           with --echo and an instrument that does not echo, what was sent shows in the
                 echo colour; the log holds the answer only
  paced_file     a board deaf for a moment after each line: an unpaced text file (Alt-F) loses
                 lines, one paced by --tx-wait or --tx-line-delay arrives whole
  file_escape    Esc ends a paced text file; nothing more goes, the keys work meanwhile
  paced_paste    a bracketed paste to that board: lost lines unpaced, whole with --tx-wait
  paced_order    a key typed while a paced line still goes reaches the line behind it; Esc
                 stops a paced line, shown in the status bar
"""

import contextlib
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    QuietLine, Simulator, cases_defined_in, copy_program, expect, past_about_screen, run_cases,
    start_program)

IDENTITY = "QUIRNO-SIM simulated meter"


@contextlib.contextmanager
def program_and_folder(options, folder):
    yield options, copy_program(options.quirno, folder), folder


def strict_instrument(options, folder, *habits):
    return Simulator(options.sim, os.path.join(folder, "instrument"), "--no-echo", *habits)


def type_slowly(tmux, text, gap=0.15):
    for character in text:
        tmux.send_text(character)
        time.sleep(gap)


def case_line_mode(options, program, folder):
    instrument = strict_instrument(options, folder, "--line-window", "300")
    try:
        with start_program(program, instrument.link, cwd=folder) as tmux:
            past_about_screen(tmux)
            type_slowly(tmux, "*IDN?")
            tmux.send_keys("Enter")
            time.sleep(1)
            expect(IDENTITY not in tmux.text(), "typed key by key, the line is not answered")
            tmux.send_keys("M-l")
            tmux.wait_until(lambda: "LINE" in tmux.capture()[-1], what="LINE in the status bar")
            type_slowly(tmux, "*IDN?")
            expect(tmux.capture()[-2].startswith("*IDN?"), "the line in the input row", tmux)
            tmux.send_keys("Enter")
            tmux.wait_for_text(IDENTITY)
            expect(tmux.capture()[-2].strip() == "", "the input row is empty again", tmux)
    finally:
        instrument.stop()


def case_history(options, program, folder):
    instrument = Simulator(options.sim, os.path.join(folder, "instrument"))
    try:
        with start_program(program, instrument.link, "--line-mode", cwd=folder) as tmux:
            past_about_screen(tmux)
            for line in ("ID", "READ"):
                tmux.send_text(line)
                tmux.send_keys("Enter")
            tmux.wait_for_text(" V")
            tmux.send_keys("Up", "Up")
            tmux.wait_until(lambda: tmux.capture()[-2].startswith("ID"), what="ID in the row")
            tmux.send_keys("Down")
            tmux.wait_until(lambda: tmux.capture()[-2].startswith("READ"), what="READ again")
            tmux.send_keys("Up", "Enter")
            tmux.wait_until(lambda: tmux.text().count(IDENTITY) == 2, what="a second answer")
    finally:
        instrument.stop()


def case_echo(options, program, folder):
    instrument = strict_instrument(options, folder)
    try:
        with start_program(program, instrument.link, "--echo", cwd=folder) as tmux:
            past_about_screen(tmux)
            tmux.send_keys("F3")
            tmux.wait_for_text("Enter Output File Name")
            tmux.send_text("echo.log")
            tmux.send_keys("Enter")
            tmux.wait_until(lambda: "LOG" in tmux.capture()[-1], what="the log on")
            tmux.send_text("ID")
            tmux.send_keys("Enter")
            tmux.wait_for_text(IDENTITY)
            styled = tmux.capture(styles=True)
            expect(styled[0].startswith("\x1b[96m\x1b[40mID"),
                   "the echo in light cyan: %r" % styled[0])
            expect(tmux.capture()[1].startswith(IDENTITY), "the answer on the next row", tmux)
            tmux.send_keys("F3")
            tmux.wait_until(lambda: "LOG" not in tmux.capture()[-1], what="the log off")
    finally:
        instrument.stop()
    with open(os.path.join(folder, "echo.log"), "rb") as log:
        data = log.read()
    expect(data.startswith(IDENTITY.encode()), "the log holds what came only: %r" % data[:40])


def send_text_file(tmux, name):
    tmux.send_keys("M-f")
    tmux.wait_for_text("Enter Text File to Send")
    tmux.send_text(name)
    tmux.send_keys("Enter")


def numbered_lines(count):
    return "".join("LINE %02d OF THE FILE\r" % n for n in range(1, count + 1))


def lines_echoed(tmux, count):
    text = tmux.text()
    return [n for n in range(1, count + 1) if "LINE %02d OF THE FILE" % n in text]


def expect_lines(tmux, lines, whole, pacing):
    """Every line echoed by the board (whole), or the first and then not all of them."""
    if whole:
        tmux.wait_until(lambda: len(lines_echoed(tmux, lines)) == lines, 20,
                        "every line echoed with %s" % pacing)
        return
    tmux.wait_until(lambda: lines_echoed(tmux, lines)[:1] == [1], 10, "the first line")
    time.sleep(1.5)
    expect(len(lines_echoed(tmux, lines)) < lines,
           "unpaced, the board loses lines: %r" % lines_echoed(tmux, lines))


def case_paced_file(options, program, folder):
    """A board deaf for 150 ms after each line: an unpaced file loses lines, one paced by the
    wait for its prompt (or by a line delay) arrives whole."""
    lines = 6
    with open(os.path.join(folder, "lines.txt"), "w") as file:
        file.write(numbered_lines(lines))
    for pacing, whole in (([], False), (["--tx-wait=>"], True),
                          (["--tx-line-delay=250"], True)):
        instrument = Simulator(options.sim, os.path.join(folder, "instrument"), "--busy", "150")
        try:
            with start_program(program, instrument.link, *pacing, cwd=folder) as tmux:
                past_about_screen(tmux)
                send_text_file(tmux, "lines.txt")
                expect_lines(tmux, lines, whole, pacing)
                tmux.wait_until(lambda: "TXT" not in tmux.capture()[-1], 20, "the send's end")
        finally:
            instrument.stop()


def case_file_escape(options, program, folder):
    """Esc ends a paced file: the progress goes from the status bar and nothing more is sent;
    the screen and the keys work meanwhile."""
    with open(os.path.join(folder, "long.txt"), "w") as file:
        file.write(numbered_lines(60))
    instrument = Simulator(options.sim, os.path.join(folder, "instrument"))
    try:
        with start_program(program, instrument.link, "--tx-line-delay=200", cwd=folder) as tmux:
            past_about_screen(tmux)
            send_text_file(tmux, "long.txt")
            tmux.wait_until(lambda: "TXT" in tmux.capture()[-1], 5, "the progress")
            tmux.wait_until(lambda: lines_echoed(tmux, 60)[-1:] == [3], 10, "three lines")
            tmux.send_keys("Escape")
            tmux.wait_until(lambda: "END-BRK" in tmux.capture()[-1], 5, "the legend back")
            sent = lines_echoed(tmux, 60)
            time.sleep(1)
            expect(lines_echoed(tmux, 60) == sent, "nothing sent after Esc: %r" % sent)
            tmux.send_text("ID\r")
            tmux.wait_for_text(IDENTITY)
    finally:
        instrument.stop()


def case_paced_paste(options, program, folder):
    """The same board and a bracketed paste of those lines: typed at full speed without pacing,
    the board loses lines; with --tx-wait the paste waits for each prompt and arrives whole."""
    lines = 5
    for pacing, whole in (([], False), (["--tx-wait=>"], True)):
        instrument = Simulator(options.sim, os.path.join(folder, "instrument"), "--busy", "150")
        try:
            with start_program(program, instrument.link, *pacing, cwd=folder) as tmux:
                past_about_screen(tmux)
                tmux.paste(numbered_lines(lines))
                expect_lines(tmux, lines, whole, pacing)
        finally:
            instrument.stop()


def case_paced_order(options, program, folder):
    """With a byte delay, hello Enter and at once Alt-L and q: the peer gets the line, then q.
    A second line stopped by Esc: its progress goes from the status bar, nothing more arrives."""
    line = QuietLine()
    try:
        with start_program(program, line.path, "--line-mode", "--tx-char-delay=150",
                           cwd=folder) as tmux:
            past_about_screen(tmux)
            tmux.send_text("hello")
            tmux.send_keys("Enter", "M-l", "q")
            tmux.wait_until(lambda: "SND" in tmux.capture()[-1], 5, "the send's progress")
            received = line.written(quiet=0.6)
            expect(received == b"hello\rq", "the key behind the line: %r" % received)
            tmux.wait_until(lambda: "END-BRK" in tmux.capture()[-1], 5, "the legend back")
            tmux.send_keys("M-l")
            tmux.send_text("abcdefghij")
            tmux.send_keys("Enter")
            time.sleep(0.4)
            tmux.send_keys("Escape")
            tmux.wait_until(lambda: "LINE    " in tmux.capture()[-1], 5, "the send stopped")
            received = line.written(quiet=0.6)
            expect(0 < len(received) < 10 and b"abcdefghij".startswith(received),
                   "what went before Esc only: %r" % received)
    finally:
        line.close()


CASES = cases_defined_in(globals())


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-outgoing-e2e-", program_and_folder))
