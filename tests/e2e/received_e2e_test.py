#!/usr/bin/env python3
"""What comes in, stamped and kept, end to end: the built terminal in tmux against quirno-sim.

    received_e2e_test.py --quirno PATH --sim PATH --case NAME

Cases:
  stamps_screen_only    --timestamps: stamps on the screen, the log as received; Alt-T turns
                        them off.
  stamps_in_log         --timestamps=elapsed --log-timestamps: the log's lines carry the stamps.
  stamps_behind_help    --timestamps=elapsed against an instrument busy 500 ms before each
                        answer: an answer that came while the help screen held the program
                        has the stamp of its arrival, 500 ms after the prompt, not of the
                        screen's closing.
  highlight             --highlight=ERROR=lightred --highlight='V$=yellow': the words in their
                        colours on the screen, the log as received.
  split_flood           --log=NAME-%Y%m%d.log --log-split=256k under a flood of random bytes: the
                        pieces, joined in order, are the flood, each but the last 256 KiB.
"""

import glob
import os
import random
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    Simulator, case_arguments, wait_until, cases_defined_in, copy_program, expect, past_about_screen,
    program_command, run_cases)
from tmux_harness import TmuxSession  # noqa: E402


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Terminal(TmuxSession):
    """A copy of quirno in folder with the options given, COM1 the instrument, past the about
    screen."""

    def __init__(self, quirno, folder, com1, *options):
        super().__init__(program_command(copy_program(quirno, folder), com1, *options),
                         cwd=folder)
        past_about_screen(self)

    def ask(self, command, answer):
        self.send_text(command)
        self.send_keys("Enter")
        self.wait_for_text(answer)

    def quit(self):
        self.send_keys("M-x")
        status = self.wait_for_exit(30)
        expect(status == 0, f"exit status {status}")


def with_instrument(options, folder, *quirno_options):
    link = os.path.join(folder, "instrument")
    simulator = Simulator(options.sim, link)
    return simulator, Terminal(options.quirno, folder, link, *quirno_options)


def case_stamps_screen_only(options, folder):
    simulator, terminal = with_instrument(options, folder, "--timestamps", "/$L plain.log")
    try:
        with terminal:
            terminal.ask("ID", "simulated meter")
            stamp = r"\d\d:\d\d:\d\d\.\d\d\d "
            terminal.wait_until(
                lambda: re.search("^" + stamp + "QUIRNO-SIM simulated meter", terminal.text(),
                                  re.M), what="a stamp before the answer")
            expect(re.search("^" + stamp + "ID", terminal.text(), re.M),
                   "no stamp before the echoed line", terminal)
            terminal.send_keys("M-t")
            # The prompt's line was stamped before Alt-T; the answer's line is not.
            terminal.ask("READ", "V\n")
            expect(re.search(r"^[-+]\d\.\d+E[-+]\d\d V", terminal.text(), re.M),
                   "Alt-T did not turn the stamps off", terminal)
            terminal.quit()
    finally:
        simulator.stop()
    logged = read(os.path.join(folder, "plain.log"))
    expect(logged.startswith(b"ID\r\nQUIRNO-SIM simulated meter"),
           f"the log is not the raw stream: {logged[:40]!r}")


def case_stamps_in_log(options, folder):
    simulator, terminal = with_instrument(options, folder, "--timestamps=elapsed",
                                          "--log-timestamps", "/$L stamped.log")
    try:
        with terminal:
            terminal.send_text("LOG 3")
            terminal.send_keys("Enter")
            terminal.wait_until(lambda: terminal.text().count(" V\n") >= 3, what="three readings")
            terminal.quit()
    finally:
        simulator.stop()
    lines = read(os.path.join(folder, "stamped.log")).split(b"\r\n")
    readings = [line for line in lines if line.endswith(b" V")]
    expect(len(readings) == 3, f"{len(readings)} stamped readings in the log: {lines!r}")
    for line in readings:
        expect(re.fullmatch(rb"\d+\.\d\d\d [-+]\d\.\d+E[-+]\d\d V", line),
               f"a log line without its stamp: {line!r}")


def case_stamps_behind_help(options, folder):
    link = os.path.join(folder, "instrument")
    simulator = Simulator(options.sim, link, "--busy", "500")
    try:
        terminal = Terminal(options.quirno, folder, link, "--timestamps=elapsed")
        with terminal:
            stamp = r"(\d+\.\d\d\d) "
            terminal.send_keys("Enter")
            terminal.wait_until(lambda: re.search("^" + stamp + ">\\s*$", terminal.text(), re.M),
                                what="a stamped prompt")
            terminal.send_text("ID")
            terminal.send_keys("Enter")
            terminal.send_keys("F1")
            terminal.wait_for_text("Help Screen")
            time.sleep(3)  # the answer comes meanwhile, 500 ms after the command
            terminal.send_keys("a")
            answer = lambda: re.search("^" + stamp + "QUIRNO-SIM simulated meter", terminal.text(),
                                       re.M)
            terminal.wait_until(answer, what="the answer after the help closed")
            prompt = re.search("^" + stamp + "> ID$", terminal.text(), re.M)
            expect(prompt, "the command's line is not stamped", terminal)
            gap = float(answer().group(1)) - float(prompt.group(1))
            expect(0.45 <= gap < 2.5,
                   f"the answer is stamped {gap:.3f} s after its prompt, not about 0.5 s",
                   terminal)
            terminal.quit()
    finally:
        simulator.stop()


def case_highlight(options, folder):
    simulator, terminal = with_instrument(options, folder, "--highlight=ERROR=lightred",
                                          "--highlight=V$=yellow", "/$L plain.log")
    try:
        with terminal:
            terminal.ask("NONSENSE", "unknown command")
            terminal.ask("READ", " V\n")
            styled = "\n".join(terminal.capture(styles=True))
            # Bright red (91) just before ERROR, and the data's green (92) after it.
            expect(re.search(r"\x1b\[91mERROR\x1b\[92m: unknown command", styled),
                   f"ERROR is not light red: {styled!r}", terminal)
            expect(re.search(r"E[-+]\d\d \x1b\[93mV", styled),
                   f"the V at the line's end is not yellow: {styled!r}", terminal)
            terminal.quit()
    finally:
        simulator.stop()
    logged = read(os.path.join(folder, "plain.log"))
    expect(b"\x1b" not in logged and b"ERROR: unknown command" in logged,
           f"the log is not the raw stream: {logged!r}")


def piece_names(folder, prefix):
    """The pieces of a split log in their order, as ls lists them: the first, then .000001 ..."""
    return sorted(glob.glob(os.path.join(folder, prefix + "*")))


def case_split_flood(options, folder):
    size = 3_000_000
    data = random.Random(size).randbytes(size)
    flood_file = os.path.join(folder, "flood.bin")
    with open(flood_file, "wb") as f:
        f.write(data)
    link = os.path.join(folder, "instrument")
    # The flood starts as the program opens the line at start-up; the log runs from then on.
    simulator = Simulator(options.sim, link, "--flood", str(size), "--flood-file", flood_file)
    try:
        terminal = Terminal(options.quirno, folder, link, "--log=flood-%Y%m%d.log",
                            "--log-split=256k")
        with terminal:
            logged = lambda: sum(os.path.getsize(name)
                                 for name in piece_names(folder, "flood-"))
            wait_until(lambda: logged() >= size, 60, "the flood in the pieces")
            terminal.quit()
    finally:
        simulator.stop()
    names = piece_names(folder, "flood-")
    expect(len(names) == (size + 262143) // 262144, f"{len(names)} pieces: {names}")
    expect(re.fullmatch(r"flood-\d{8}\.log", os.path.basename(names[0])),
           f"the first piece is {names[0]}")
    joined = b"".join(read(name) for name in names)
    expect(joined == data, "the pieces joined are not the flood")
    expect(all(os.path.getsize(name) == 262144 for name in names[:-1]),
           "a piece before the last is not 256 KiB")


CASES = cases_defined_in(globals())


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-received-e2e-", parser=case_arguments(CASES)))
