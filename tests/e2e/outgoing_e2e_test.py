#!/usr/bin/env python3
"""What goes out, end to end: line mode, its history, the local echo, paced sends, in tmux
against quirno-sim with the habits of a stricter instrument.

    outgoing_e2e_test.py --quirno PATH --sim PATH --case NAME

Cases:
  line_mode      a line-parsing instrument answers *IDN? sent in line mode, not typed key by key
  history        Up and Down in line mode bring back earlier lines; Enter sends one again
  echo           with --echo and an instrument that does not echo, what was sent shows in the
                 echo colour; the log holds the answer only
"""

import contextlib
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    Simulator, cases_defined_in, copy_program, expect, past_about_screen, run_cases,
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


CASES = cases_defined_in(globals())


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-outgoing-e2e-", program_and_folder))
