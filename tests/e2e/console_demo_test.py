#!/usr/bin/env python3
"""End-to-end checks of the terminal console and keyboard: console_demo in tmux.

    console_demo_test.py --demo PATH --case NAME
"""

import argparse
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import add_case_options  # noqa: E402
from tmux_harness import TmuxSession  # noqa: E402


def numbered_keys(tmux):
    """The demo's key lines as (number, "key ..."), oldest first."""
    keys = []
    for line in tmux.capture():
        number, _, text = line.strip().partition(" ")
        if number.isdigit() and text.startswith("key "):
            keys.append((int(number), text))
    return keys


def key_lines(tmux):
    return [text for _, text in numbered_keys(tmux)]


def keys_read(tmux):
    keys = numbered_keys(tmux)
    return keys[-1][0] if keys else 0


def styled_rows(lines):
    """For each line of capture-pane -e, (character, foreground SGR, background SGR, blinking)
    for each of its characters."""
    rows, fg, bg, blink = [], "39", "49", False
    for line in lines:
        cells = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b":
                end = line.index("m", i)
                for code in (line[i + 2:end] or "0").split(";"):
                    if code == "0":
                        fg, bg, blink = "39", "49", False
                    elif code == "5":
                        blink = True
                    elif code.startswith(("3", "9")):
                        fg = code
                    elif code.startswith(("4", "10")):
                        bg = code
                i = end + 1
            else:
                cells.append((line[i], fg, bg, blink))
                i += 1
        rows.append(cells)
    return rows


def expect(condition, message, tmux=None):
    if not condition:
        screen = ("\nscreen:\n" + tmux.text()) if tmux else ""
        raise AssertionError(message + screen)


def type_and_read(tmux, send):
    """Sends one key (send is a function of the session) and returns the line it produced."""
    before = keys_read(tmux)
    send(tmux)
    tmux.wait_until(lambda: keys_read(tmux) > before, 5, "a key line")
    return key_lines(tmux)[-1]


def case_drawing(tmux):
    screen = tmux.capture()
    expect(screen[0] == "\u2554" + "\u2550" * 30 + "\u2557", "top of the frame", tmux)
    expect(screen[1] == "\u2551 QUIRNO console demo         \u2551", "frame sides", tmux)
    expect(screen[2] == "\u255a" + "\u2550" * 30 + "\u255d", "bottom of the frame", tmux)
    expect(screen[7].startswith("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25cb\u2642"),
           "control-range glyphs", tmux)
    expect(screen[7].endswith("\u25b2\u25bc\u2302"), "the last glyphs and 0x7F", tmux)
    styled = styled_rows(tmux.capture(styles=True))
    # PC colours 0-15 in PC order, shown with the ANSI numbers of the same colours.
    foregrounds = [fg for _, fg, _, _ in styled[4]]
    expect(foregrounds == ["30", "34", "32", "36", "31", "35", "33", "37",
                           "90", "94", "92", "96", "91", "95", "93", "97"],
           "foregrounds %r" % foregrounds, tmux)
    backgrounds = [bg for _, _, bg, _ in styled[5]]
    expect(backgrounds == ["40", "44", "42", "46", "41", "45", "43", "47"],
           "backgrounds %r" % backgrounds, tmux)
    blink = styled[6]
    expect(all(b and fg == "93" for _, fg, _, b in blink[:5]), "blinking yellow", tmux)
    expect(not blink[5:] or not blink[5][3], "blink ends with the text", tmux)
    expect(screen[24] == "rows 25", "last row", tmux)


KEYS = [
    # (what, how to send it, the line the demo shows)
    ("F1", lambda t: t.send_keys("F1"), "key 00 3B"),
    ("F5", lambda t: t.send_keys("F5"), "key 00 3F"),
    ("F10", lambda t: t.send_keys("F10"), "key 00 44"),
    ("Alt-F1", lambda t: t.send_keys("M-F1"), "key 00 68"),
    ("Alt-F10", lambda t: t.send_keys("M-F10"), "key 00 71"),
    ("Shift-F3 as Alt-F3", lambda t: t.send_keys("S-F3"), "key 00 6A"),
    ("Ctrl-PgDn", lambda t: t.send_keys("C-NPage"), "key 00 76"),
    ("Up", lambda t: t.send_keys("Up"), "key 00 48"),
    ("Down", lambda t: t.send_keys("Down"), "key 00 50"),
    ("Left", lambda t: t.send_keys("Left"), "key 00 4B"),
    ("Right", lambda t: t.send_keys("Right"), "key 00 4D"),
    ("Home", lambda t: t.send_keys("Home"), "key 00 47"),
    ("End", lambda t: t.send_keys("End"), "key 00 4F"),
    ("PgUp", lambda t: t.send_keys("PPage"), "key 00 49"),
    ("PgDn", lambda t: t.send_keys("NPage"), "key 00 51"),
    ("Insert", lambda t: t.send_keys("IC"), "key 00 52"),
    ("Delete", lambda t: t.send_keys("DC"), "key 00 53"),
    ("Backspace", lambda t: t.send_keys("BSpace"), "key 08"),
    ("Enter", lambda t: t.send_keys("Enter"), "key 0D"),
    ("Ctrl-C", lambda t: t.send_keys("C-c"), "key 03"),
    ("Ctrl-Z", lambda t: t.send_keys("C-z"), "key 1A"),
    ("Alt-q", lambda t: t.send_keys("M-q"), "key 00 10"),
    ("Esc 1 as F1", lambda t: t.send_bytes(b"\x1b1"), "key 00 3B"),
    ("u umlaut", lambda t: t.send_text("\u00fc"), "key 81"),
    # tmux does not say how it sends Alt: a character that is xterm's 8-bit Alt-1 is typed.
    ("plus-minus sign", lambda t: t.send_text("\u00b1"), "key F1"),
    ("a", lambda t: t.send_keys("a"), "key 61"),
]


def case_keys(tmux):
    failures = []
    for name, send, line in KEYS:
        got = type_and_read(tmux, send)
        if got != line:
            failures.append("%s: %r, expected %r" % (name, got, line))
    expect(not failures, "; ".join(failures), tmux)


def case_replies(tmux):
    # Device attributes, a position report, focus and a colour report: none of them is a key.
    tmux.send_bytes(b"\x1b[?64;1;2c\x1b[12;40R\x1b[I\x1b[O\x1b]11;rgb:0/0/0\x07")
    line = type_and_read(tmux, lambda t: t.send_keys("z"))
    expect(key_lines(tmux) == ["key 7A"], "only the typed key: %r" % key_lines(tmux), tmux)
    expect(line == "key 7A", "typed key", tmux)


def case_escape_timeout(tmux):
    expect(type_and_read(tmux, lambda t: t.send_keys("Escape")) == "key 1B", "lone Esc", tmux)
    # Esc and a letter far apart are two keys, not Alt with the letter.
    tmux.send_keys("Escape")
    time.sleep(0.3)
    tmux.send_keys("x")
    tmux.wait_until(lambda: len(key_lines(tmux)) >= 3, 5, "two more keys")
    expect(key_lines(tmux)[1:] == ["key 1B", "key 78"], "Esc then x", tmux)


def case_small_terminal(tmux):
    tmux.wait_for_text("Terminal too small: QUIRNO needs 80x20")
    screen = tmux.capture()
    expect(screen[19].startswith("Terminal too small"), "notice on the last row", tmux)
    expect(screen[0] == "\u2554" + "\u2550" * 30 + "\u2557", "top left part shown", tmux)
    expect(type_and_read(tmux, lambda t: t.send_keys("F2")) == "key 00 3C", "keys still work",
           tmux)


def case_resize(tmux):
    tmux.resize(60, 20)
    tmux.wait_for_text("Terminal too small")
    tmux.resize(100, 30)
    tmux.wait_until(lambda: "Terminal too small" not in tmux.text(), 5, "the notice to go")
    screen = tmux.capture()
    expect(screen[1] == "\u2551 QUIRNO console demo         \u2551", "redrawn frame", tmux)
    expect(screen[24] == "rows 25", "grid at the top left", tmux)
    expect(all(line == "" for line in screen[25:]), "nothing below the grid", tmux)


def case_tall(tmux):
    tmux.wait_for_text("rows 50")
    expect(tmux.capture()[49] == "rows 50", "80x50 mode", tmux)


def case_exit(tmux):
    # Run under a shell that stays, since tmux shows no cursor in a dead pane.
    tmux.send_keys("h")
    tmux.wait_until(lambda: tmux.value("#{cursor_flag}") == "0", 5, "hidden cursor")
    tmux.send_keys("M-x")
    tmux.wait_for_text("exit status 0")
    expect(tmux.value("#{alternate_on}") == "0", "alternate screen left", tmux)
    expect(tmux.value("#{cursor_flag}") == "1", "cursor shown again", tmux)
    expect("console demo ended" in tmux.text(), "message after the restore", tmux)
    expect("QUIRNO console demo" not in tmux.text(), "the program's screen is gone", tmux)
    styled = tmux.capture(styles=True)
    expect(not any("\x1b[" in line for line in styled), "attributes reset", tmux)


def case_signal(tmux):
    pid = int(tmux.value("#{pane_pid}"))
    os.kill(pid, signal.SIGTERM)
    expect(tmux.wait_for_exit() == 3, "ended through the termination flag", tmux)
    expect(tmux.value("#{alternate_on}") == "0", "alternate screen left", tmux)
    expect("console demo ended" in tmux.text(history=True), "message after the restore", tmux)


CASES = {
    "drawing": (case_drawing, 80, 25, []),
    "keys": (case_keys, 80, 25, []),
    "replies": (case_replies, 80, 25, []),
    "escape_timeout": (case_escape_timeout, 80, 25, []),
    "small_terminal": (case_small_terminal, 60, 20, []),
    "resize": (case_resize, 80, 25, []),
    "tall": (case_tall, 80, 50, ["--rows", "50"]),
    "exit": (case_exit, 80, 25, []),
    "signal": (case_signal, 80, 25, []),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    add_case_options(parser, CASES)
    args = parser.parse_args()
    run, width, height, extra = CASES[args.case]
    # exec: the pane's process is the demo itself, so signals reach it.
    command = ["exec", args.demo] + extra
    if args.case == "exit":
        command = "%s; echo exit status $?; sleep 60" % args.demo
    with TmuxSession(command, width=width, height=height) as tmux:
        tmux.wait_for_text("QUIRNO console demo" if args.case != "small_terminal"
                           else "Terminal too small")
        run(tmux)
    print("console e2e %s: 1 passed, 0 failed" % args.case)


if __name__ == "__main__":
    main()
