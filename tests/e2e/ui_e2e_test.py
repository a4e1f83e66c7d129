#!/usr/bin/env python3
"""The popups of the real program in tmux, against quirno-sim on a pseudo-terminal.

    ui_e2e_test.py --quirno PATH --sim PATH --case NAME

Each case copies the program into a fresh directory (its settings file lives beside it, so a
first start is a start in that directory) and links COM1 to the simulated instrument.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import TmuxSession  # noqa: E402


class Failure(Exception):
    pass


def expect(condition, message, tmux=None):
    if not condition:
        if tmux is not None:
            message += "\nscreen:\n" + tmux.text()
        raise Failure(message)


class Instrument:
    """quirno-sim on a pty, reached through a link in the work directory."""

    def __init__(self, sim, work):
        self.link = os.path.join(work, "instrument")
        self.process = subprocess.Popen([sim, "--link", self.link], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.process.stdout.readline()  # the terminal's name: the link is in place

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def status_row(tmux):
    return tmux.capture()[tmux.height - 1]


def start_program(work, instrument):
    return TmuxSession([os.path.join(work, "quirno"), "/COM1=" + instrument.link], cwd=work)


def pass_about_screen(tmux):
    tmux.wait_for_text("Press any key to continue")
    tmux.send_keys("x")
    tmux.wait_until(lambda: "Press any key" not in tmux.text(), what="the about screen to close")


def case_setup_baud(work, instrument):
    with start_program(work, instrument) as tmux:
        pass_about_screen(tmux)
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


def case_help_key(work, instrument):
    with start_program(work, instrument) as tmux:
        pass_about_screen(tmux)
        before = tmux.capture()
        tmux.send_keys("F1")
        tmux.wait_for_text("QUIRNO v2.25 Help Screen")
        expect("F5 - Setup serial port" in tmux.text(), "help rows", tmux)
        tmux.send_keys("a")
        tmux.wait_until(lambda: "Help Screen" not in tmux.text(), what="the help to close")
        # The key closed the popup and went nowhere else: the instrument echoes what it gets.
        time.sleep(0.5)
        expect(tmux.capture() == before, "screen restored, key not sent", tmux)


def case_first_start(work, instrument):
    with start_program(work, instrument) as tmux:
        pass_about_screen(tmux)
        tmux.send_keys("F6")
        tmux.wait_until(lambda: os.path.exists(os.path.join(work, "quirno.PTR")),
                        what="the settings file")
        tmux.wait_until(lambda: "Saving Configuration" not in tmux.text(),
                        what="the save message to close")
        tmux.send_keys("M-x")
        expect(tmux.wait_for_exit() == 0, "exit status", tmux)
    with start_program(work, instrument) as tmux:
        tmux.wait_until(lambda: "F1-?" in status_row(tmux), what="the status bar")
        time.sleep(1.0)
        expect("QUIRNO v2.25" not in tmux.text(), "no about screen at a second start", tmux)
        tmux.send_keys("M-x")
        expect(tmux.wait_for_exit() == 0, "exit status", tmux)


CASES = {"setup_baud": case_setup_baud, "help_key": case_help_key,
         "first_start": case_first_start}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quirno", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quirno-ui-e2e-")
    try:
        shutil.copy(options.quirno, os.path.join(work, "quirno"))
        instrument = Instrument(options.sim, work)
        try:
            CASES[options.case](work, instrument)
        finally:
            instrument.stop()
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
