#!/usr/bin/env python3
"""Profiles end to end: the built program in tmux, its profiles file in a scratch
$XDG_CONFIG_HOME, quirno-sim on a pseudo-terminal.

    profiles_e2e_test.py --quirno PATH --sim PATH --case NAME

Cases:
  named       --profile=sim maps COM1 to the instrument; [default] (a missing device) is not used
  default     without --profile the [default] profile's port is the one opened
  bad_line    a bad line ends the run before the screen starts: FILE:LINE: reason, status 2
"""

import os
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    cases_defined_in, expect, past_about_screen, program_with_instrument, run_cases)
from tmux_harness import TmuxSession  # noqa: E402

LEGEND = "F1-? F2-Script F3-Log"


def write_profiles(folder, text):
    config = os.path.join(folder, "config")
    os.makedirs(os.path.join(config, "quirno"), exist_ok=True)
    path = os.path.join(config, "quirno", "profiles")
    with open(path, "w") as file:
        file.write(text)
    return config, path


def session(program, folder, config, *options, reporting=False):
    words = " ".join(shlex.quote(word) for word in [program, *options])
    command = words + "; echo exit status $?; sleep 60" if reporting else "exec " + words
    return TmuxSession("export XDG_CONFIG_HOME=%s; %s" % (shlex.quote(config), command),
                       cwd=folder)


def expect_instrument_answers(tmux):
    past_about_screen(tmux)
    tmux.send_text("ID")
    tmux.send_keys("Enter")
    tmux.wait_for_text("QUIRNO-SIM simulated meter")
    expect("COM1:  9600,N,8,1" in tmux.capture()[-1], "the port field: %r" % tmux.capture()[-1])


def case_named(program, instrument, folder):
    config, _ = write_profiles(folder, "[default]\nport = COM1=/nonexistent/quirno-e2e\n"
                                       "\n# the simulated meter\n[sim]\n"
                                       "port = COM1=%s\nbaud-rates = 9600,19200\n"
                                       % instrument.link)
    with session(program, folder, config, "--profile=sim") as tmux:
        expect_instrument_answers(tmux)


def case_default(program, instrument, folder):
    config, _ = write_profiles(folder, "[default]\nport = COM1=%s\n[other]\n" % instrument.link)
    with session(program, folder, config) as tmux:
        expect_instrument_answers(tmux)


def case_bad_line(program, instrument, folder):
    config, path = write_profiles(folder, "[sim]\nport = COM1=%s\nspeed = 9600\n"
                                  % instrument.link)
    with session(program, folder, config, "--profile=sim", reporting=True) as tmux:
        tmux.wait_for_text("exit status")
        text = tmux.text()
        expect("%s:3: unknown option 'speed'" % path in text.replace("\n", ""),
               "the file, the line and the reason: %r" % text)
        expect("exit status 2" in text, "status 2: %r" % text)
        expect(LEGEND not in text, "the screen never started: %r" % text)


if __name__ == "__main__":
    sys.exit(run_cases(cases_defined_in(globals()), "quirno-profiles-e2e-",
                       program_with_instrument))
