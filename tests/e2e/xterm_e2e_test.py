#!/usr/bin/env python3
"""The real program in a real xterm (default resources) under Xvfb, keys pressed with xdotool.

    xterm_e2e_test.py --quirno PATH --case NAME

The bytes that reach the instrument's end of the line show that no chord leaked; the exit status,
`stty -a` and the terminal's own answers after the exit show that xterm came back as it was.
Without Xvfb, xterm or xdotool the case says why and exits as skipped (e2e_support.SKIPPED).
"""

import os
import pty
import select
import shlex
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    SKIPPED, Failure, Skip, add_case_options, copy_program, expect)

# Run inside xterm after the program: what the terminal says of its Alt modes and cursor style.
PROBE = r"""
import os, select, sys, termios, tty
old = termios.tcgetattr(0)
tty.setraw(0)
os.write(1, b"\x1b[?1036$p\x1b[?1039$p\x1bP$q q\x1b\\\x1b[c")
answer = b""
while not answer.endswith(b"c") and select.select([0], [], [], 3)[0]:
    answer += os.read(0, 256)
termios.tcsetattr(0, termios.TCSANOW, old)
open(sys.argv[1], "wb").write(answer)
"""


# Letters and signs whose codes are xterm's 8-bit Alt forms (a acute is Alt-a, the degree sign
# Alt-0, u grave Alt-y); o with a stroke, xterm's Alt-x, has no CP437 code and goes nowhere.
LATIN1_TYPED = "\u00e1\u00e9\u00ed\u00f3\u00fa\u00e4\u00f6\u00fc\u00f2\u00e8\u00f9\u00f1\u00e7\u00b0\u00b1\u00b2\u00b5\u00f8"
LATIN1_BYTES = LATIN1_TYPED[:-1].encode("cp437")


class Instrument:
    """COM1 is a pseudo-terminal; the test holds the other end and keeps every byte written."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        self.path = os.ttyname(self.slave)
        self.received = b""
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while self.running:
            if select.select([self.master], [], [], 0.1)[0]:
                try:
                    data = os.read(self.master, 4096)
                except OSError:
                    return
                with self.lock:
                    self.received += data

    def take(self):
        with self.lock:
            data, self.received = self.received, b""
        return data

    def wait_for(self, byte, timeout=10.0):
        deadline = time.monotonic() + timeout
        seen = b""
        while time.monotonic() < deadline:
            seen += self.take()
            if byte in seen:
                return seen
            time.sleep(0.05)
        raise Failure("timed out waiting for %r at the instrument; it got %r" % (byte, seen))

    def close(self):
        self.running = False
        self.thread.join()
        os.close(self.master)
        os.close(self.slave)


class XServer:
    """A private Xvfb. Parallel servers can race for a display number, so one that cannot be
    reached is replaced, a few times, before the case is skipped."""

    def __init__(self):
        for tool in ("Xvfb", "xterm", "xdotool"):
            if shutil.which(tool) is None:
                raise Skip("%s is not installed" % tool)
        for _ in range(3):
            self._start()
            if self.display and self._reachable():
                return
            self.stop()
        raise Skip("Xvfb did not start")

    def _start(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        if select.select([read_end], [], [], 10)[0]:
            number = os.read(read_end, 32).strip()
        os.close(read_end)
        self.display = ":" + number.decode() if number else None

    def _reachable(self):
        for _ in range(20):
            probe = subprocess.run(["xdotool", "getdisplaygeometry"],
                                   env=dict(os.environ, DISPLAY=self.display),
                                   capture_output=True, check=False)
            if probe.returncode == 0:
                return True
            time.sleep(0.1)
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=10)


def xdotool(server, *words):
    result = subprocess.run(["xdotool", *words], env=dict(os.environ, DISPLAY=server.display),
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise Failure("xdotool %s: %s" % (" ".join(words), result.stderr.strip()))
    return result.stdout


def focus_xterm(server, xterm, errors):
    """Gives the xterm window the keyboard once it is shown; under load that takes a while."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "xterm"],
                               env=dict(os.environ, DISPLAY=server.display),
                               capture_output=True, text=True, check=False).stdout.split()
        if found:
            try:
                xdotool(server, "windowfocus", "--sync", found[0])
                return
            except Failure:
                pass  # not viewable yet
        time.sleep(0.1)
    errors.seek(0)
    raise Failure("no xterm window on %s (xterm %s): %s" % (server.display, xterm.poll(),
                                                             errors.read().strip()))


def until_it_arrives(server, instrument, key, byte, how="key"):
    """Presses key (or types it, with how "type") until byte reaches the instrument (the first
    press may close the about screen, and the program may not have started yet)."""
    for _ in range(40):
        xdotool(server, how, key)
        try:
            instrument.wait_for(byte, 0.5)
            return
        except Failure:
            pass
    raise Failure("%s never reached the instrument" % key)


def wait_for_file(path, seconds=60):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise Failure("%s never appeared" % path)
        time.sleep(0.05)


def quiet(instrument, seconds=0.5):
    time.sleep(seconds)
    return instrument.take()


def run_in_xterm(program, folder, locale):
    server = XServer()
    instrument = Instrument()
    xterm = None
    try:
        files = {name: os.path.join(folder, name) for name in
                 ("status", "stty-before", "stty-after", "modes-before", "modes-after")}
        probe = os.path.join(folder, "probe.py")
        with open(probe, "w") as out:
            out.write(PROBE)
        # F11 must run no script: this one would tell on it.
        with open(os.path.join(folder, "ALT-F1.SCR"), "w") as script:
            script.write("SCRIPT RAN\n")
        q = shlex.quote
        wrapper = "; ".join([
            "cd %s" % q(folder),
            "python3 %s %s" % (q(probe), q(files["modes-before"])),
            "stty -a > %s" % q(files["stty-before"]),
            "%s /COM1=%s" % (q(program), q(instrument.path)),
            "echo $? > %s.tmp" % q(files["status"]),
            "stty -a > %s" % q(files["stty-after"]),
            "python3 %s %s" % (q(probe), q(files["modes-after"])),
            "mv %s.tmp %s" % (q(files["status"]), q(files["status"])),
            "sleep 60",
        ])
        env = dict(os.environ, DISPLAY=server.display, LANG=locale, LC_ALL=locale,
                   HOME=folder)
        env.pop("XENVIRONMENT", None)
        xterm_errors = open(os.path.join(folder, "xterm-errors"), "w+")
        xterm = subprocess.Popen(["xterm", "-geometry", "80x25", "-e", "sh", "-c", wrapper],
                                 env=env, stdout=subprocess.DEVNULL, stderr=xterm_errors)
        focus_xterm(server, xterm, xterm_errors)
        # A key pressed while the probe before the program reads the terminal's answers would
        # be taken for one of them.
        wait_for_file(files["stty-before"])

        until_it_arrives(server, instrument, "a", b"a")
        quiet(instrument)
        # F1 and Alt-1 open the help, whose closing key goes nowhere; Alt-Enter, Alt-Tab,
        # Alt-Backspace and F11 send nothing and run nothing. Then a marker.
        for key in ("F1", "z", "alt+1", "z", "alt+Return", "alt+Tab", "alt+BackSpace", "F11",
                    "b"):
            xdotool(server, "key", key)
        got = instrument.wait_for(b"b") + quiet(instrument, 1.0)
        expect(got == b"b", "only the marker reached the instrument: %r" % got)

        # xterm took the request for Esc-prefixed Alt: its 8-bit forms are typed characters.
        # One at a time: under load xdotool may lose a character it has to map to a key first.
        for character, byte in zip(LATIN1_TYPED, LATIN1_BYTES):
            until_it_arrives(server, instrument, character, bytes([byte]), "type")
        xdotool(server, "type", LATIN1_TYPED[-1])
        xdotool(server, "key", "b")
        got = instrument.wait_for(b"b") + quiet(instrument, 0.5)
        expect(got == b"b", "o with a stroke sends nothing and ends nothing: %r" % got)

        # Alt-Y is Ctrl-PgDn: the YMODEM receive asks for the first block with C.
        xdotool(server, "key", "alt+y")
        got = instrument.wait_for(b"C")
        xdotool(server, "key", "Escape")
        time.sleep(1)  # a lone Esc: a key straight after it would make Alt with that key
        until_it_arrives(server, instrument, "c", b"c")
        got += quiet(instrument)
        leaked = set(got) - set(b"C\x18\x08c")  # C, and the cancel's CAN and BS
        expect(not leaked, "nothing but the receive's own bytes: %r" % got)

        xdotool(server, "key", "alt+x")
        deadline = time.monotonic() + 15
        while not os.path.exists(files["status"]) and time.monotonic() < deadline:
            time.sleep(0.1)
        expect(os.path.exists(files["status"]), "the program ended on Alt-X")
        contents = {}
        for name, path in files.items():
            with open(path, "rb") as kept:
                contents[name] = kept.read()
        expect(contents["status"].strip() == b"0", "exit status %r" % contents["status"])
        expect(contents["stty-after"] == contents["stty-before"],
               "stty -a after the exit as before:\n%s\n%s" % (contents["stty-before"],
                                                              contents["stty-after"]))
        expect(b"1036;2$y" in contents["modes-before"], "xterm's default Alt: %r"
               % contents["modes-before"])
        expect(contents["modes-after"] == contents["modes-before"],
               "Alt modes and cursor style as before: %r, %r"
               % (contents["modes-before"], contents["modes-after"]))
        expect(quiet(instrument, 0.2) == b"", "nothing more on the line")
    finally:
        if xterm is not None:
            xterm.kill()
            xterm.wait()
        instrument.close()
        server.stop()


def case_utf8_locale(program, folder):
    run_in_xterm(program, folder, "C.UTF-8")


def case_c_locale(program, folder):
    run_in_xterm(program, folder, "C")


CASES = {"utf8_locale": case_utf8_locale, "c_locale": case_c_locale}


def main():
    import argparse
    import tempfile
    parser = argparse.ArgumentParser()
    parser.add_argument("--quirno", required=True)
    add_case_options(parser, CASES)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="quirno-xterm-e2e-") as folder:
        try:
            CASES[options.case](copy_program(os.path.abspath(options.quirno), folder), folder)
        except Skip as reason:
            print("SKIP %s: %s" % (options.case, reason))
            return SKIPPED
        except Failure as failure:
            print("FAIL %s: %s" % (options.case, failure))
            return 1
    print("PASS %s" % options.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
