#!/usr/bin/env python3
"""The bash completion through bash itself: completion/quirno.bash sourced into a bash without
start-up files, its function run as bash runs it for a line typed up to the cursor, against
the built program (whose --help gives the options) and a profiles file of its own.

    completion_test.py --quirno PATH --script PATH
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile

PROFILES = "[meter]\nport = COM5=/dev/ttyUSB0\n[psu]\nport = COM2=tcp:lab:4001\n"
OTHER = "[scope]\n"


def replies(script, quirno, line, config):
    """What the completion offers for line (the cursor at its end): COMPREPLY, one a line."""
    words = line.split()
    if line.endswith(" "):
        words.append("")
    program = """
        source %s
        COMP_LINE=%s
        COMP_POINT=${#COMP_LINE}
        COMP_WORDS=(%s)
        COMP_CWORD=%d
        COMPREPLY=()
        _quirno
        printf '%%s\\n' "${COMPREPLY[@]}"
    """ % (shlex.quote(script), shlex.quote(quirno + " " + line),
           " ".join(shlex.quote(w) for w in [quirno] + words), len(words))
    environment = dict(os.environ, XDG_CONFIG_HOME=config)
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], env=environment,
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0 or result.stderr:
        raise AssertionError("bash: status %d, %r" % (result.returncode, result.stderr))
    return [reply for reply in result.stdout.split("\n") if reply]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quirno", required=True)
    parser.add_argument("--script", required=True)
    arguments = parser.parse_args()
    quirno = os.path.abspath(arguments.quirno)
    with tempfile.TemporaryDirectory(prefix="quirno-completion-") as folder:
        config = os.path.join(folder, "config")
        os.makedirs(os.path.join(config, "quirno"))
        with open(os.path.join(config, "quirno", "profiles"), "w") as file:
            file.write(PROFILES)
        other = os.path.join(folder, "bench.ini")
        with open(other, "w") as file:
            file.write(OTHER)
        device = os.path.join(folder, "ttyFAKE0")
        open(device, "w").close()
        # Readline replaces the text after the last '=' or ':', so the replies are what follows
        # it; an option that wants a value ends in '='.
        cases = [
            ("--fl", ["--flow="]),
            ("--flow=", ["none", "rtscts", "xonxoff"]),
            ("--flow=rt", ["rtscts"]),
            ("/M --rts=o", ["on", "off"]),
            ("--profiles", ["--profiles", "--profiles-file="]),
            ("--profile=", ["meter", "psu"]),
            ("--profile=p", ["psu"]),
            ("--profiles-file=%s --profile=" % other, ["scope"]),
            ("--port=COM1", ["COM1=", "COM10=", "COM11=", "COM12="]),
            ("--port=COM5=%s/tty" % folder, [device]),
            ("/com2=%s/tty" % folder, [device]),
            ("--baud-rates=", []),
            ("--no-such=", []),
            ("%s/ttyF" % folder, [device]),
        ]
        failures = []
        for line, expected in cases:
            got = replies(os.path.abspath(arguments.script), quirno, line, config)
            if got != expected:
                failures.append("%r: expected %r, got %r" % (line, expected, got))
        # Every option --help lists is offered after "--" (those with a value as "--name=").
        offered = replies(os.path.abspath(arguments.script), quirno, "--", config)
        for option in ("--help", "--ports", "--flow=", "--timestamps", "--timestamps=",
                       "--line-mode", "--port=", "--profile=", "--profiles-file="):
            if option not in offered:
                failures.append("'--' does not offer %s: %r" % (option, offered))
    if failures:
        print("FAIL:\n" + "\n".join(failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
