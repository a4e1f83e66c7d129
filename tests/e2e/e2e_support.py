"""What the end-to-end tests of the terminal share: failures, quirno-sim, starting the program in
tmux, getting past the about screen, and the command line that runs one case.

    from e2e_support import expect, past_about_screen, program_with_instrument, run_cases, \
        start_program

    def case_echo(program, instrument, folder):
        with start_program(program, instrument.link, cwd=folder) as tmux:
            past_about_screen(tmux)
            ...

    CASES = cases_defined_in(globals())
    sys.exit(run_cases(CASES, "quirno-app-e2e-", program_with_instrument))

Every runner takes --list-cases, which prints the names of its cases one a line;
tests/e2e/CMakeLists.txt reads them at configure time and makes a test of each.

Standard library only, beside tmux_harness.py.
"""

import argparse
import contextlib
import os
import select
import shlex
import shutil
import subprocess
import tempfile
import time

from tmux_harness import TmuxError, TmuxSession


class Failure(Exception):
    pass


class Skip(Exception):
    """The case cannot run here (for want of root, say); the message says why."""


SKIPPED = 77  # the exit status of a skipped case, as tests/e2e/CMakeLists.txt tells CTest


def expect(condition, message, tmux=None):
    """Fails with message unless condition holds; with tmux, the screen is shown too."""
    if not condition:
        if tmux is not None:
            message += "\nscreen:\n" + tmux.text()
        raise Failure(message)


def first_difference(expected, actual):
    """Where two byte strings part, with a little of each from there: for failure messages."""
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    return (f"they part at byte {at} of {len(actual)}: expected {expected[at:at + 60]!r}, "
            f"got {actual[at:at + 60]!r}")


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise Failure(f"timed out waiting for {what}")


class QuietLine:
    """A pseudo-terminal for COM1 that records whatever the program writes to it."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)

    def written(self, quiet=0.2):
        """What came since the last call, once the line has been quiet for quiet seconds."""
        data = b""
        while select.select([self.master], [], [], quiet)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return data

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class Simulator:
    """quirno-sim on its own pty, reachable through a symbolic link; options such as
    "--flood", "N" go on its command line."""

    def __init__(self, sim, link, *options):
        self.sim = sim
        self.link = link
        self.process = subprocess.Popen([sim, "--link", link, *options], stdout=subprocess.DEVNULL)
        wait_until(lambda: os.path.islink(link), 10, "quirno-sim's link")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=10)


def copy_program(quirno, folder):
    """A copy of the program in folder, so that its settings file (kept beside it) starts out
    missing and its ALT-Fn scripts are looked for there."""
    program = os.path.join(folder, "quirno")
    shutil.copy2(quirno, program)
    return program


def program_command(program, com1, *options, reporting=False):
    """The pane's command: the program with COM1 mapped to com1. With reporting, under a shell
    that stays and prints the exit status ("exit status N"): a dead pane shows no cursor, and
    tmux does not always learn the status of a pane's own process."""
    words = " ".join(shlex.quote(str(word)) for word in [program, "/COM1=" + com1, *options])
    if reporting:
        return words + "; echo exit status $?; sleep 60"
    # exec: the pane's process is the program itself, so signals reach it.
    return "exec " + words


def start_program(program, com1, *options, reporting=False, **session):
    """The program in a tmux session of its own; session holds TmuxSession's cwd, height ..."""
    return TmuxSession(program_command(program, com1, *options, reporting=reporting), **session)


def past_about_screen(tmux):
    tmux.wait_for_text("Press any key to continue")
    tmux.send_text(" ")
    tmux.wait_until(lambda: "Press any key" not in tmux.text(), what="the about screen to close")


@contextlib.contextmanager
def program_with_instrument(options, folder):
    """A case's arguments (program, instrument, folder): a copy of the program in folder and
    quirno-sim linked there as "instrument", stopped when the case ends."""
    program = copy_program(options.quirno, folder)
    instrument = Simulator(options.sim, os.path.join(folder, "instrument"))
    try:
        yield program, instrument, folder
    finally:
        instrument.stop()


@contextlib.contextmanager
def options_and_folder(options, folder):
    yield options, folder


def cases_defined_in(namespace):
    """A runner's cases, given its globals(): its functions case_<name> by name, in the order it
    defines them. Functions it imports (such as case_arguments below) are not cases."""
    return {name[len("case_"):]: value for name, value in namespace.items()
            if name.startswith("case_") and callable(value)
            and getattr(value, "__module__", None) == namespace["__name__"]}


class _ListCases(argparse.Action):
    def __init__(self, option_strings, dest, cases, help=None):
        super().__init__(option_strings, dest, nargs=0, default=argparse.SUPPRESS, help=help)
        self.cases = cases

    def __call__(self, parser, namespace, values, option_string=None):
        for case in self.cases:
            print(case)
        parser.exit()


def add_case_options(parser, cases):
    """--case NAME, NAME one of cases, and --list-cases, which prints the names of cases one a
    line, in their order, and exits without needing the other arguments."""
    parser.add_argument("--case", required=True, choices=sorted(cases))
    parser.add_argument("--list-cases", action=_ListCases, cases=cases,
                        help="print the names of the cases, one a line, and exit")


def case_arguments(cases, sim=True):
    """The command line every case runner takes: --quirno PATH [--sim PATH] --case NAME, or
    --list-cases; add more arguments to it before parsing."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--quirno", required=True)
    if sim:
        parser.add_argument("--sim", required=True)
    add_case_options(parser, cases)
    return parser


def run_cases(cases, folder_prefix, fixture=options_and_folder, parser=None):
    """Runs the case the command line names in a fresh folder, removed afterwards, and prints
    PASS or FAIL with the reason; returns the exit status. fixture(options, folder) is a context
    manager that gives the case its arguments."""
    options = (parser or case_arguments(cases)).parse_args()
    options.quirno = os.path.abspath(options.quirno)
    if getattr(options, "sim", None) is not None:
        options.sim = os.path.abspath(options.sim)
    with tempfile.TemporaryDirectory(prefix=folder_prefix, ignore_cleanup_errors=True) as folder:
        try:
            with fixture(options, folder) as arguments:
                cases[options.case](*arguments)
        except (Failure, TmuxError) as failure:
            print(f"FAIL {options.case}: {failure}")
            return 1
        except Skip as reason:
            print(f"SKIP {options.case}: {reason}")
            return SKIPPED
    print(f"PASS {options.case}")
    return 0
