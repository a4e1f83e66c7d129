#!/usr/bin/env python3
"""The terminal end to end: the built program in tmux against quirno-sim on a pseudo-terminal.

    app_e2e_test.py --quirno PATH --sim PATH --case NAME

Each case copies the program into a fresh folder, so its settings file starts out missing and
is kept apart from every other test.

Cases:
  echo           typed characters reach the instrument; its echo and answer are drawn
  hex            F4 shows the echo as hexadecimal digit pairs and the field " HEX "
  clear          F8 empties the data screen and keeps the status bar
  exit           Alt-X (and its Esc-x chord): the terminal comes back, the closing message, status 0
  signal         SIGTERM, SIGHUP and SIGINT end the program as Alt-X does
  settings       /50 and F6, then a restart without options: 50 rows, no about screen
  missing        a script that does not exist: the about screen, then the usage text, status 1
  send           quirno-sim's SEND and Ctrl-PgDn: a batch of two files arrives byte for byte
"""

import os
import random
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    Simulator, cases_defined_in, expect, past_about_screen, program_with_instrument, run_cases,
    start_program)

CLOSING = "\u25baQUIRNO terminated normally."
LEGEND = "F1-? F2-Script F3-Log"


def case_echo(program, instrument, folder):
    with start_program(program, instrument.link, cwd=folder) as tmux:
        past_about_screen(tmux)
        tmux.send_text("ID")
        tmux.send_keys("Enter")
        tmux.wait_for_text("QUIRNO-SIM simulated meter")
        screen = tmux.capture()
        expect(screen[0].startswith("ID"), "the echo is drawn at the top left: %r" % screen[0])
        expect(screen[-1].startswith(" " + LEGEND[1:]) or LEGEND in screen[-1],
               "the status bar stays: %r" % screen[-1])
        expect("COM1:  9600,N,8,1" in screen[-1], "the port field: %r" % screen[-1])


def case_hex(program, instrument, folder):
    with start_program(program, instrument.link, cwd=folder) as tmux:
        past_about_screen(tmux)
        tmux.send_keys("F4")
        tmux.wait_until(lambda: "F4- HEX " in tmux.capture()[-1], what="the HEX field")
        tmux.send_text("A~")
        tmux.wait_for_text("417E")
        expect(tmux.capture()[0] == "417E", "digit pairs of the echo: %r" % tmux.capture()[0])


def case_clear(program, instrument, folder):
    with start_program(program, instrument.link, cwd=folder) as tmux:
        past_about_screen(tmux)
        tmux.send_text("READ")
        tmux.send_keys("Enter")
        tmux.wait_for_text(" V")
        tmux.send_keys("F8")
        tmux.wait_until(lambda: all(line == "" for line in tmux.capture()[:-1]),
                        what="an empty data screen")
        expect(LEGEND in tmux.capture()[-1], "the status bar stays")


def case_exit(program, instrument, folder):
    for chord in (b"\x1bx", "M-x"):
        with start_program(program, instrument.link, reporting=True, cwd=folder) as tmux:
            tmux.wait_for_text(LEGEND)
            if "Press any key" in tmux.text():
                past_about_screen(tmux)
            if isinstance(chord, bytes):
                tmux.send_bytes(chord)
            else:
                tmux.send_keys(chord)
            tmux.wait_for_text("exit status 0", timeout=5)
            screen = tmux.capture()
            expect(screen[0] == CLOSING, "closing message on the restored screen: %r" % screen[:3])
            expect(LEGEND not in tmux.text(), "the program's screen is gone")
            expect(tmux.value("#{alternate_on}") == "0", "the alternate screen is left")
            expect(tmux.value("#{cursor_flag}") == "1", "the cursor is shown again")


def program_pid(tmux):
    """The program's process: the child of the reporting shell."""
    shell = tmux.value("#{pane_pid}")
    children = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True).stdout
    expect(children.split(), "the program runs under the pane's shell")
    return int(children.split()[0])


def case_signal(program, instrument, folder):
    for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        with start_program(program, instrument.link, reporting=True, cwd=folder) as tmux:
            tmux.wait_for_text(LEGEND)
            os.kill(program_pid(tmux), signal_number)
            tmux.wait_for_text("exit status", timeout=5)
            screen = tmux.text(history=True)
            expect("exit status 0" in screen, "status after signal %d:\n%s" % (signal_number, screen))
            expect(CLOSING in screen, "closing message after signal %d" % signal_number)
            expect(tmux.value("#{alternate_on}") == "0", "the alternate screen is left")


def case_settings(program, instrument, folder):
    with start_program(program, instrument.link, "/50", reporting=True, cwd=folder,
                       height=50) as tmux:
        past_about_screen(tmux)
        tmux.wait_until(lambda: LEGEND in tmux.capture()[49], what="the status bar on row 50")
        tmux.send_keys("F6")
        tmux.wait_for_text("Saving Configuration")
        tmux.wait_until(lambda: "Saving Configuration" not in tmux.text(), what="the notice")
        tmux.send_keys("M-x")
        tmux.wait_for_text("exit status 0", timeout=5)
    settings = os.path.join(os.path.dirname(program), "quirno.PTR")
    with open(settings, "rb") as stored:
        data = stored.read()
    expect(len(data) == 26 and data[19] == 64, "26 bytes with mode 64: %r" % data)
    with start_program(program, instrument.link, reporting=True, cwd=folder, height=50) as tmux:
        tmux.wait_until(lambda: LEGEND in tmux.capture()[49], what="50 rows again")
        time.sleep(0.3)
        expect("Press any key" not in tmux.text(), "no about screen once settings exist")
        tmux.send_keys("M-x")
        tmux.wait_for_text("exit status 0", timeout=5)


def case_missing(program, instrument, folder):
    with start_program(program, instrument.link, "NOSUCH", reporting=True, cwd=folder) as tmux:
        past_about_screen(tmux)
        tmux.wait_for_text("exit status 1", timeout=5)
        screen = tmux.text(history=True)
        expect(screen.startswith("QUIRNO Version 2.25\n"), "usage text:\n" + screen)
        expect("USAGE:" in screen and "terminated normally" not in screen, "usage text only")


def case_send(program, instrument, folder):
    files = {"RUN01.CSV": b"".join(b"%d,+1.2345E+00 V\r\n" % n for n in range(400)),
             "TRACE.BIN": bytes(random.Random(7).randrange(256) for _ in range(5000))}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
    received = os.path.join(folder, "received")
    os.mkdir(received)
    sender = Simulator(instrument.sim, os.path.join(folder, "sender"),
                       *[word for name in files for word in ("--ymodem", os.path.join(folder, name))])
    try:
        with start_program(program, sender.link, cwd=received) as tmux:
            past_about_screen(tmux)
            tmux.send_text("SEND\r")
            tmux.wait_for_text("start the receive now")
            tmux.send_keys("C-NPage")
            tmux.wait_for_text("END Receive", timeout=20)
            tmux.wait_until(lambda: "YMODEM Receive" not in tmux.text(), 10, "the window to close")
            tmux.wait_until(lambda: tmux.capture()[3].startswith(">"), 10, "the prompt after it")
    finally:
        sender.stop()
    for name, data in files.items():
        with open(os.path.join(received, name), "rb") as file:
            expect(file.read() == data, "%s arrived byte for byte" % name)


CASES = cases_defined_in(globals())


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-app-e2e-", program_with_instrument))
