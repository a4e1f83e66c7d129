#!/usr/bin/env python3
"""The popups of the real program in tmux, against quirno-sim on a pseudo-terminal.

    ui_e2e_test.py --quirno PATH --sim PATH --case NAME

Each case copies the program into a fresh directory (its settings file lives beside it, so a
first start is a start in that directory) and links COM1 to the simulated instrument.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    expect, past_about_screen, program_with_instrument, run_cases, start_program)


def status_row(tmux):
    return tmux.capture()[tmux.height - 1]


def case_setup_baud(program, instrument, folder):
    with start_program(program, instrument.link, cwd=folder) as tmux:
        past_about_screen(tmux)
        expect(" COM1:  9600,N,8,1" in status_row(tmux), "status bar at start", tmux)
        tmux.send_keys("F5")
        tmux.wait_for_text("Serial Port Setup")
        tmux.send_keys("Space")
        tmux.wait_for_text("Baud Rate     19200")
        tmux.send_keys("Escape")
        tmux.wait_until(lambda: "Serial Port Setup" not in tmux.text(), what="the dialog to close")
        tmux.wait_until(lambda: " COM1: 19200,N,8,1" in status_row(tmux),
                        what="the new rate in the status bar")
        # The port was opened again on the instrument: what is typed still comes back.
        tmux.send_text("ID\r")
        tmux.wait_for_text("QUIRNO-SIM")


def case_help_key(program, instrument, folder):
    with start_program(program, instrument.link, cwd=folder) as tmux:
        past_about_screen(tmux)
        before = tmux.capture()
        tmux.send_keys("F1")
        tmux.wait_for_text("QUIRNO v2.25 Help Screen")
        expect("F5 - Setup serial port" in tmux.text(), "help rows", tmux)
        tmux.send_keys("a")
        tmux.wait_until(lambda: "Help Screen" not in tmux.text(), what="the help to close")
        # The key closed the popup and went nowhere else: the instrument echoes what it gets.
        time.sleep(0.5)
        expect(tmux.capture() == before, "screen restored, key not sent", tmux)


def case_first_start(program, instrument, folder):
    with start_program(program, instrument.link, cwd=folder) as tmux:
        past_about_screen(tmux)
        tmux.send_keys("F6")
        tmux.wait_until(lambda: os.path.exists(os.path.join(folder, "quirno.PTR")),
                        what="the settings file")
        tmux.wait_until(lambda: "Saving Configuration" not in tmux.text(),
                        what="the save message to close")
        tmux.send_keys("M-x")
        expect(tmux.wait_for_exit() == 0, "exit status", tmux)
    with start_program(program, instrument.link, cwd=folder) as tmux:
        tmux.wait_until(lambda: "F1-?" in status_row(tmux), what="the status bar")
        time.sleep(1.0)
        expect("QUIRNO v2.25" not in tmux.text(), "no about screen at a second start", tmux)
        tmux.send_keys("M-x")
        expect(tmux.wait_for_exit() == 0, "exit status", tmux)


CASES = {"setup_baud": case_setup_baud, "help_key": case_help_key,
         "first_start": case_first_start}


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-ui-e2e-", program_with_instrument))
