#!/usr/bin/env python3
"""The real program in the terminals people have: windows shorter than the screen mode, standard
output that is no terminal, TERM=dumb, 8-bit locales.

    terminals_e2e_test.py --quirno PATH --sim PATH --case NAME
"""

import os
import shlex
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    QuietLine, Simulator, copy_program, expect, first_difference, past_about_screen,
    program_with_instrument, run_cases, start_program)
from tmux_harness import TmuxSession  # noqa: E402


def settled(tmux, styles=True):
    """The pane once it has stopped changing."""
    last = None
    for _ in range(100):
        screen = tmux.capture(styles=styles)
        if screen == last:
            return screen
        last = screen
        time.sleep(0.1)
    return last


def short_window_against_full(program, instrument, folder, mode, rows):
    """The same session in a pane of the mode's height and in one `rows` high: the short one
    shows the full one's status bar and its newest data rows, cell for cell, popups included."""
    other = os.path.join(folder, "full")
    os.mkdir(other)
    full_program = copy_program(program, other)
    full_instrument = Simulator(instrument.sim, os.path.join(other, "instrument"))
    options = ["/50"] if mode == 50 else []
    try:
        with start_program(program, instrument.link, *options, cwd=folder, height=rows) as short, \
                start_program(full_program, full_instrument.link, *options, cwd=other,
                              height=mode) as full:
            for tmux in (short, full):
                tmux.wait_for_text("Press any key to continue")
            about = short.text()
            expect("QUIRNO v2.25" in about and "Press any key" in about,
                   "the about screen whole", short)
            for tmux in (short, full):
                past_about_screen(tmux)
                tmux.send_text("DUMP 3000\r")
            for tmux in (short, full):
                tmux.wait_until(lambda t=tmux: t.capture()[-2] == ">",
                                what="the dump to end")

            def compare(what):
                # capture-pane -e gives each line's colours as changes from the line before,
                # so past the first line the styled rows compare too.
                for styles in (False, True):
                    shown = settled(short, styles)
                    whole = settled(full, styles)
                    expect(shown[-1] == whole[-1] and "F1-?" in short.capture()[-1],
                           what + ": the status bar on the last row", short)
                    expect(shown[styles:-1] == whole[mode - rows + styles:mode - 1],
                           what + ": the newest data rows, as in the full screen", short)
            compare("data")
            for tmux in (short, full):
                tmux.send_keys("F1")
                tmux.wait_for_text("Press any key to continue")
            help_screen = short.text()
            expect("Help Screen" in help_screen and "Exit QUIRNO" in help_screen,
                   "the help popup whole", short)
            compare("help")
            for tmux in (short, full):
                tmux.send_text(" ")
                tmux.wait_until(lambda t=tmux: "Help Screen" not in t.text(),
                                what="the help to close")
            compare("after the help")
    finally:
        full_instrument.stop()


def case_window_80x24(program, instrument, folder):
    short_window_against_full(program, instrument, folder, 25, 24)


def case_window_80x49_for_50_rows(program, instrument, folder):
    short_window_against_full(program, instrument, folder, 50, 49)


def case_window_too_short(program, instrument, folder):
    with start_program(program, instrument.link, cwd=folder, height=19) as tmux:
        tmux.wait_for_text("Terminal too small: QUIRNO needs 80x20")
        tmux.resize(80, 20)
        tmux.wait_until(lambda: "F1-?" in tmux.capture()[19], what="the status bar at 80x20")
        expect("Terminal too small" not in tmux.text(), "no notice at 80x20", tmux)


def refused(program, folder, redirection, expected_message, env=None):
    """The program started with its output redirected (or TERM changed): it refuses with a
    message and status 1 before it opens anything: nothing on the line, no log file."""
    line = QuietLine()
    try:
        log = os.path.join(folder, "refused.log")
        command = "%s /COM1=%s %s %s; echo exit status $?; sleep 60" % (
            shlex.quote(program), line.path, shlex.quote("/$L " + log), redirection)
        with TmuxSession(command, env=env, cwd=folder) as tmux:
            tmux.wait_for_text("exit status")
            expect("exit status 1" in tmux.text(), "exit status 1", tmux)
            expect("quirno: " + expected_message in tmux.text(), "the message", tmux)
            expect(line.written() == b"", "nothing written to the line", tmux)
            expect(not os.path.exists(log), "no log file", tmux)
            expect(not os.path.exists(os.path.join(folder, "quirno.PTR")), "no settings file",
                   tmux)
    finally:
        line.close()


def case_output_into_a_file(program, instrument, folder):
    out = os.path.join(folder, "out.txt")
    refused(program, folder, "> " + shlex.quote(out), "standard output is not a terminal")
    with open(out, "rb") as written:
        expect(written.read() == b"", "nothing written into the file")


def case_output_closed(program, instrument, folder):
    refused(program, folder, ">&-", "standard output is not a terminal")


def case_term_dumb(program, instrument, folder):
    refused(program, folder, "", "the terminal (TERM=dumb) cannot place the cursor",
            env={"TERM": "dumb"})


def case_eight_bit_locale(program, instrument, folder):
    """LANG=C: every received byte and every popup goes out in 7 bits, box lines from DEC's
    line-drawing set (tmux's styled capture shows those cells between SO and SI)."""
    raw = os.path.join(folder, "raw")
    with start_program(program, instrument.link, cwd=folder, reporting=True,
                       env={"LANG": "C", "LC_ALL": "C"}) as tmux:
        tmux._tmux("pipe-pane", "-t", "e2e", "-o", "cat >> " + shlex.quote(raw))
        past_about_screen(tmux)
        tmux.send_text("DUMP 512\r")
        tmux.wait_until(lambda: ">" in tmux.capture()[3:], what="the dump to end")
        tmux.send_keys("F1")
        tmux.wait_for_text("Press any key to continue")
        expect(any("\x0el" + "q" * 9 in line for line in tmux.capture(styles=True)),
               "the popup frame in lines", tmux)
        tmux.send_text(" ")
        tmux.wait_until(lambda: "Help Screen" not in tmux.text(), what="the help to close")
        tmux.send_keys("M-x")
        tmux.wait_for_text("exit status 0")
        expect(">QUIRNO terminated normally." in tmux.text(), "the closing message", tmux)
        time.sleep(0.2)
    with open(raw, "rb") as output:
        written = output.read()
    expect(len(written) > 4000, "the output was captured (%d bytes)" % len(written))
    high = sorted({byte for byte in written if byte >= 0x80})
    expect(not high, "bytes 0x80 and above written: %s" % [hex(b) for b in high[:10]])


# The glyphs of the control codes 0x01-0x1F and 0x7F, as the program draws them; the upper half
# is Python's own cp437 codec.
CONTROL_GLYPHS = ("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
                  "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
                  "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
TYPED = CONTROL_GLYPHS + "\u2302" + bytes(range(0x80, 0x100)).decode("cp437")
TYPED_BYTES = bytes(range(1, 0x20)) + b"\x7f" + bytes(range(0x80, 0x100))


def typing(program, folder, *options):
    """The program on a quiet line in tmux, past its about screen: (tmux, line)."""
    line = QuietLine()
    tmux = start_program(program, line.path, *options, cwd=folder)
    past_about_screen(tmux)
    line.written()
    return tmux, line


def paste(tmux, text):
    """text pasted as a terminal pastes it: marked, since the program asks for that."""
    tmux._tmux("set-buffer", "-b", "typed", "--", text)
    tmux._tmux("paste-buffer", "-p", "-r", "-b", "typed", "-t", "e2e")


def case_every_character_types(program, instrument, folder):
    """tmux sends Alt as Esc and the key and answers no mode request: every character with a
    CP437 code reaches the line as that byte, typed or pasted, and Alt-X still ends."""
    tmux, line = typing(program, folder)
    try:
        for name, press in (("typed", tmux.send_text), ("pasted", lambda t: paste(tmux, t))):
            press(TYPED)
            got = b""
            deadline = time.monotonic() + 10
            while len(got) < len(TYPED_BYTES) and time.monotonic() < deadline:
                got += line.written()
            expect(got == TYPED_BYTES, "%s: %s" % (name, first_difference(TYPED_BYTES, got)),
                   tmux)
            expect("Press" not in tmux.text() and "F1-?" in tmux.capture()[-1],
                   name + ": no window opened", tmux)
        tmux.send_keys("M-x")
        expect(tmux.wait_for_exit() == 0, "Alt-X ends the program", tmux)
    finally:
        tmux.kill()
        line.close()


def case_alt_8bit_takes_only_chords_that_act(program, instrument, folder):
    """--alt=8bit, as in tmux inside a default xterm: the 8-bit forms of chords without a
    function (a acute is Alt-A, e acute Alt-I, degree sign Alt-0) are typed, a paste holds no
    chord, and o with a stroke (xterm's Alt-x) ends the program."""
    tmux, line = typing(program, folder, "--alt=8bit")
    try:
        tmux.send_text("\u00e1\u00e9\u00b0")
        paste(tmux, "\u00f3\u00e4\u00b5")  # Alt-S, Alt-D, Alt-5 when typed
        expected = "\u00e1\u00e9\u00b0\u00f3\u00e4\u00b5".encode("cp437")
        got = b""
        deadline = time.monotonic() + 10
        while len(got) < len(expected) and time.monotonic() < deadline:
            got += line.written()
        expect(got == expected, first_difference(expected, got), tmux)
        expect("Press" not in tmux.text(), "no window opened", tmux)
        tmux.send_text("\u00f8")
        expect(tmux.wait_for_exit() == 0, "xterm's Alt-x ends the program", tmux)
        expect(line.written() == b"", "nothing more on the line")
    finally:
        tmux.kill()
        line.close()


def case_paste_without_its_end(program, instrument, folder):
    """A paste whose end marker never comes ends after its quiet time: unpaced its text is typed,
    paced it goes out then, and the keys after it are keys (Alt-X ends the program)."""
    for options in ((), ("--tx-char-delay=1",)):
        tmux, line = typing(program, folder, *options)
        try:
            tmux.send_bytes(b"\x1b[200~abc")
            got = b""
            deadline = time.monotonic() + 10
            while len(got) < 3 and time.monotonic() < deadline:
                got += line.written()
            expect(got == b"abc", "%s: the cut-off paste reaches the line: %r" % (options, got),
                   tmux)
            time.sleep(2)  # past the quiet time, whichever way the paste went
            tmux.send_keys("M-x")
            expect(tmux.wait_for_exit() == 0, "%s: Alt-X ends the program" % (options,), tmux)
            expect(line.written() == b"", "%s: nothing more on the line" % (options,))
        finally:
            tmux.kill()
            line.close()


CASES = {name[len("case_"):]: value for name, value in globals().items()
         if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-terminals-e2e-", program_with_instrument))
