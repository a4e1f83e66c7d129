#!/usr/bin/env python3
"""The YMODEM send end to end: the built terminal in tmux sends files to Debian's lrzsz `rb`
over pseudo-terminals.

    ymodem_send_window_e2e_test.py --quirno PATH --case NAME

Cases:
  ctrl_page_up   Ctrl-PgUp, two names typed into the prompt: both arrive byte for byte and
                 dated, the window showed the whole file and "END Send", the screen comes back.
  alt_s          the same through the second chord Alt-S.
  xonxoff        Ctrl-PgUp with --flow=xonxoff (the files hold DC1 and DC3 like any random
                 data): the batch arrives whole, and the line has XON/XOFF on again afterwards.
  quoted_list    a list longer than the field, with names in double quotes that hold blanks:
                 every file arrives under its name, blanks included.
  missing_file   a name that does not exist: a message names it, nothing reaches the line.
  accented_name  names with e acute, micro and degree typed in a UTF-8 locale: the files of those
                 names arrive under them, and the window names them as typed.
"""

import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    Failure, case_arguments, copy_program, expect, past_about_screen, run_cases, start_program)
from ymodem_window_e2e_test import Line, software_flow_on  # noqa: E402

SENT_TIME = 1704164645
FULL_BAR = "\u2588" * 50 + "  100% "
# 0-based pane rows of the window on a 25-row screen.
TITLE_ROW, LABEL_ROW, BAR_ROW, FOOTER_ROW = 8, 9, 11, 13


def start_receiver(line, cwd, log):
    def take_terminal():
        import fcntl
        import termios
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    return subprocess.Popen(["rb"], cwd=cwd, stdin=line.sender_slave, stdout=line.sender_slave,
                            stderr=log, start_new_session=True, preexec_fn=take_terminal)


def make_files(work, files):
    for number, (name, size) in enumerate(files.items()):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(random.Random(number).randbytes(size))
        os.utime(path, (SENT_TIME, SENT_TIME + number))
    return list(files)


def watch_window(tmux, name, size, timeout=60):
    """Captures the pane until the send window has come and gone: whether it showed the file
    whole, and "END Send" after that."""
    opened = full = ended = False
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        screen = tmux.capture()
        if "YMODEM Send" in screen[TITLE_ROW]:
            opened = True
            if FULL_BAR in screen[BAR_ROW] and name in screen[LABEL_ROW] \
                    and str(size) in screen[LABEL_ROW]:
                full = True
            if full and "END Send" in screen[FOOTER_ROW]:
                ended = True
        elif opened:
            return full, ended
        time.sleep(0.02)
    raise Failure("the send window did not come and go in time; screen:\n" + tmux.text())


def send(program, line, work, chord, *options, files=None, typed=None, env=None):
    """Sends files (names and sizes; the last is watched in the window), typed into the prompt as
    typed, or their names with blanks between; env: the program's extra environment."""
    files = files or {"first.dat": 3000, "second.bin": 70000}
    names = make_files(work, files)
    last = names[-1]
    received = os.path.join(work, "received")
    os.makedirs(received)
    with open(os.path.join(work, "receiver.log"), "wb") as log:
        receiver = start_receiver(line, received, log)
    try:
        with start_program(program, line.receiver_path, *options, cwd=work, env=env) as tmux:
            past_about_screen(tmux)
            before = tmux.capture()
            flow = software_flow_on(line.receiver_slave)
            expect(flow == ("--flow=xonxoff" in options), "XON/XOFF as the options say", tmux)
            tmux.send_keys(*chord)
            tmux.wait_for_text("Enter Files to Send")
            tmux.send_text(typed or " ".join(names))
            tmux.send_keys("Enter")
            full, ended = watch_window(tmux, last, files[last])
            expect(full, "the window never showed the whole file", tmux)
            expect(ended, "no END Send after the whole file", tmux)
            expect(receiver.wait(timeout=30) == 0, "rb did not finish the batch")
            for number, name in enumerate(names):
                with open(os.path.join(work, name), "rb") as a, \
                        open(os.path.join(received, name), "rb") as b:
                    expect(a.read() == b.read(), f"{name} differs from the one sent")
                expect(int(os.stat(os.path.join(received, name)).st_mtime) == SENT_TIME + number,
                       f"{name} not dated as sent")
            expect(tmux.capture() == before, "the data screen was not restored", tmux)
            expect(software_flow_on(line.receiver_slave) == flow, "the flow control as before",
                   tmux)
            tmux.send_keys("M-x")
            expect(tmux.wait_for_exit() == 0, "exit status", tmux)
    finally:
        if receiver.poll() is None:
            receiver.kill()
            receiver.wait()


def case_ctrl_page_up(program, line, work):
    send(program, line, work, ["C-PPage"])


def case_alt_s(program, line, work):
    send(program, line, work, ["M-s"])


def case_xonxoff(program, line, work):
    send(program, line, work, ["C-PPage"], "--flow=xonxoff")


def case_quoted_list(program, line, work):
    files = {"with blank.dat": 3000, "measurement-0001.dat": 1000, "measurement-0002.dat": 1500,
             "run two.bin": 70000}
    typed = '"with blank.dat" measurement-0001.dat measurement-0002.dat "run two.bin"'
    send(program, line, work, ["C-PPage"], files=files, typed=typed)


def case_accented_name(program, line, work):
    files = {"r\u00e9sum\u00e9.dat": 3000, "5\u00b5s at 20\u00b0.bin": 70000}
    typed = 'r\u00e9sum\u00e9.dat "5\u00b5s at 20\u00b0.bin"'
    send(program, line, work, ["M-s"], files=files, typed=typed,
         env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})


def case_missing_file(program, line, work):
    received = os.path.join(work, "received")
    os.makedirs(received)
    with open(os.path.join(work, "receiver.log"), "wb") as log:
        receiver = start_receiver(line, received, log)
    try:
        with start_program(program, line.receiver_path, cwd=work) as tmux:
            past_about_screen(tmux)
            before = tmux.capture()
            tmux.send_keys("C-PPage")
            tmux.wait_for_text("Enter Files to Send")
            tmux.send_text("nothere.dat")
            tmux.send_keys("Enter")
            tmux.wait_for_text("Cannot send nothere.dat: No such file or directory")
            tmux.send_text(" ")
            tmux.wait_until(lambda: tmux.capture() == before, what="the data screen back")
            expect(not os.listdir(received), "rb received something")
            # rb is still waiting for its first header: no block reached it.
            expect(receiver.poll() is None, "rb ended: something reached the line")
            tmux.send_keys("M-x")
            expect(tmux.wait_for_exit() == 0, "exit status", tmux)
    finally:
        receiver.kill()
        receiver.wait()


CASES = {"ctrl_page_up": case_ctrl_page_up, "alt_s": case_alt_s, "xonxoff": case_xonxoff,
         "quoted_list": case_quoted_list, "missing_file": case_missing_file,
         "accented_name": case_accented_name}


def program_with_line(options, folder):
    import contextlib

    @contextlib.contextmanager
    def fixture():
        if shutil.which("rb") is None:
            raise Failure("lrzsz's rb is not installed")
        line = Line()
        try:
            yield copy_program(options.quirno, folder), line, folder
        finally:
            line.close()
    return fixture()


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-ysend-window-e2e-", program_with_line,
                       case_arguments(CASES, sim=False)))
