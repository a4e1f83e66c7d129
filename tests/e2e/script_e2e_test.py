#!/usr/bin/env python3
"""Scripts end to end: the built program in tmux against quirno-sim on a pseudo-terminal.

    script_e2e_test.py --quirno PATH --sim PATH --case NAME

Each case copies the program into a fresh folder (its program directory, where the ALT-Fn
scripts are looked for) and runs it there.

Cases:
  command_line   a script named on the command line: lines to the meter, waits for its prompt,
                 pacing, annotations on the screen and in the log, $X ends with status 0
  alt_f1         Alt-F1 runs ALT-F1.SCR from the program's directory
  prompt         F2 with a missing file shows the message and starts nothing; F2 with a name
                 without extension runs NAME.SCR; F2 while it waits offers to abort it
  idle_loop      scripts that only start over ($R alone, $G naming itself) take under 1 % of a
                 core, and the keys still act at once
"""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    cases_defined_in, expect, past_about_screen, program_with_instrument, run_cases, start_program)

IDENTITY = "QUIRNO-SIM simulated meter"
LEGEND = "F1-? F2-"

# The meter answers every command with a prompt of ">" and a blank, so the last byte of its
# answer, the one a wait is satisfied by, is the blank (32).
SESSION_SCRIPT = """\
; Ask the meter who it is, take two readings, note the time, end.
$L session.log
$P Start
ID
$W 32            ; the prompt's closing blank
$d 3             ; from here on, lines 0.3 s apart
READ
$W 32
READ ; a comment that is not sent
$W 32
$T
$D 2             ; time to look at the screen
$X
"""


def status_bar(tmux):
    return tmux.capture()[-1]


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", newline="\n") as script:
        script.write(text)


def case_command_line(program, instrument, folder):
    write(folder, "SESSION.SCR", SESSION_SCRIPT)
    with start_program(program, instrument.link, "session", reporting=True, cwd=folder) as tmux:
        past_about_screen(tmux)
        # The $D 2 before $X leaves time to see the finished screen.
        time_mark = re.compile(r"\{\d\d:\d\d:\d\d\.\d\d\}")
        tmux.wait_until(lambda: time_mark.search(tmux.text()), what="the time annotation")
        screen = tmux.capture()
        expect(screen[0] == "{ Start}", "the text annotation, blank kept: %r" % screen[0])
        expect(screen[1] == "ID" and screen[2].startswith(IDENTITY),
               "ID went out after the annotation and was answered: %r" % screen[:3])
        readings = [line for line in screen if re.search(r"[+-]\d\.\d{4}E[+-]\d\d V", line)]
        expect(len(readings) == 2, "two readings: %r" % screen)
        expect(not any("comment" in line for line in screen), "comments are not sent")
        # The field was last drawn by the final $W; an ended wait does not redraw it.
        expect("F2- WAIT  F3-LOG" in status_bar(tmux),
               "script and log fields while it runs: %r" % status_bar(tmux))
        tmux.wait_for_text("exit status 0", timeout=10)
    with open(os.path.join(folder, "session.log"), "rb") as log:
        logged = log.read()
    expect(logged.startswith(b"{ Start}\r\nID\r\n" + IDENTITY.encode()),
           "the log starts with the annotation, then the data: %r" % logged[:60])
    expect(re.search(rb"> \{\d\d:\d\d:\d\d\.\d\d\}\r\n$", logged),
           "the time annotation ends the log: %r" % logged[-40:])
    expect(logged.count(b"READ\r\n") == 2, "both READ lines were echoed: %r" % logged)


def case_alt_f1(program, instrument, folder):
    write(folder, "ALT-F1.SCR", "ID\n")
    other = tempfile.mkdtemp(prefix="quirno-script-cwd-")
    try:
        # Started from another folder: the script is found beside the program.
        with start_program(program, instrument.link, cwd=other) as tmux:
            past_about_screen(tmux)
            tmux.send_keys("M-F1")
            tmux.wait_for_text(IDENTITY)
            tmux.wait_until(lambda: "F2-Script" in status_bar(tmux),
                            what="the script field back to Script at the end")
            expect(tmux.capture()[0] == "ID", "the script's line went out: %r" % tmux.capture()[0])
    finally:
        shutil.rmtree(other, ignore_errors=True)


def case_prompt(program, instrument, folder):
    write(folder, "RUN.SCR", "ID\n$W 62\nREAD\n")
    with start_program(program, instrument.link, cwd=folder) as tmux:
        past_about_screen(tmux)
        tmux.send_keys("F2")
        tmux.wait_for_text("Enter Script File Name")
        expect("<ESC> to abort" in tmux.text(), "the prompt's hint")
        tmux.send_text("NOPE")
        tmux.send_keys("Enter")
        tmux.wait_for_text("Script File does not exist")
        tmux.send_keys("F10")
        tmux.wait_until(lambda: "does not exist" not in tmux.text(), what="the message to close")
        expect("Enter Script File Name" not in tmux.text(), "the prompt closed with it")
        expect("F2-Script" in status_bar(tmux), "no script runs: %r" % status_bar(tmux))
        expect(all(line == "" for line in tmux.capture()[:-1]), "nothing was sent")

        # A name that failed to open is not offered again: the field starts empty.
        tmux.send_keys("F2")
        tmux.wait_for_text("Enter Script File Name")
        tmux.send_text("RUN")
        tmux.send_keys("Enter")
        tmux.wait_for_text(IDENTITY)
        # "> " never ends in ">": the script waits until Esc or F2.
        tmux.wait_until(lambda: "F2- WAIT " in status_bar(tmux), what="the wait")
        tmux.send_keys("F2")
        tmux.wait_for_text("Abort Script File?  (Y/N)")
        tmux.send_text("y")
        tmux.wait_until(lambda: "F2-Script" in status_bar(tmux), what="the script aborted")
        time.sleep(0.3)
        expect("READ" not in tmux.text(), "the rest of the script was abandoned")


def cpu_seconds(pid):
    """User and system time of a process so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def case_idle_loop(program, instrument, folder):
    write(folder, "REWIND.SCR", "$R\n")
    write(folder, "CHAIN.SCR", "; starts itself again\n$G CHAIN.SCR\n")
    for script in ("REWIND", "CHAIN"):
        with start_program(program, instrument.link, script, cwd=folder) as tmux:
            past_about_screen(tmux)  # a first start each time: nothing saves the settings
            pid = int(tmux.value("#{pane_pid}"))
            before = cpu_seconds(pid)
            time.sleep(3)
            used = cpu_seconds(pid) - before
            # A spinning loop holds the core (3 s); the bound leaves room for the sanitizer build
            # and a loaded machine, far below that.
            expect(used < 0.3, f"{script}: {used:.2f} s of CPU in 3 s", tmux)
            tmux.send_keys("F2")
            tmux.wait_for_text("Abort Script File?  (Y/N)", timeout=2)
            tmux.send_text("y")
            tmux.wait_until(lambda: "F2-Script" in status_bar(tmux), what="the script aborted")
            tmux.send_keys("M-x")
            expect(tmux.wait_for_exit() == 0, "exit status", tmux)


CASES = cases_defined_in(globals())


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-script-e2e-", program_with_instrument))
