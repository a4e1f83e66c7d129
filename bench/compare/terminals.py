"""The programs under test: how each is started on the line with its log, made ready, and ended.

Every terminal runs in the same kind of tmux pane; the limit, cat to a file, runs without one."""

import os
import shlex
import shutil
import time

import procinfo
from cleanup import end_process, process_alive
from outcome import NotBuilt, NotReady
from tmux import TmuxSession


def wait_until(condition, timeout, interval=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(interval)
    return condition()


class Running:
    """One started program: its pid, its log, and (in a pane) its tmux session."""

    def __init__(self, program, pid, log, session=None):
        self.program = program
        self.pid = pid
        self.log = log
        self.session = session

    def alive(self):
        return self.session.alive() if self.session else process_alive(self.pid)

    def peak_rss_kib(self):
        return procinfo.peak_rss_kib(self.pid)

    def quit(self):
        self.program.quit(self)


class CatToFile:
    """The limit: cat of the line straight into a file, no terminal at all."""

    name = "cat > file"
    key = "cat"

    def missing(self):
        return None

    def start(self, reaper, folder, line):
        log = os.path.join(folder, "cat.log")
        with open(log, "wb") as out:
            process = reaper.popen(["cat", line.path], stdout=out)
        running = Running(self, process.pid, log)
        if not wait_until(lambda: procinfo.holds_file(process.pid, line.path), 5):
            raise NotReady("cat did not open the line")
        return running

    def start_logging(self, running):
        pass

    def quit(self, running):
        end_process(running.pid)


class PaneProgram:
    """A program in an 80x25 tmux pane, holding the line's slave."""

    quit_keys = ()
    settle = 0.5  # after it has opened the line, for its termios and first screen

    def missing(self):
        executable = self.words("", "")[0]
        return None if shutil.which(executable) else f"{executable} not installed"

    def environment(self, folder):
        return {"HOME": folder}

    def start(self, reaper, folder, line):
        log = os.path.join(folder, self.key + ".log")
        command = " ".join(shlex.quote(word) for word in self.words(line.path, log))
        session = TmuxSession(reaper, folder, command, self.environment(folder))
        running = Running(self, session.pid, log, session)
        if not wait_until(lambda: procinfo.holds_file(session.pid, line.path), 10):
            raise NotReady(f"{self.name} did not open the line")
        time.sleep(self.settle)
        self.make_ready(running)
        return running

    def make_ready(self, running):
        pass

    def start_logging(self, running):
        pass  # the log was named on the command line

    def quit(self, running):
        session = running.session
        for keys in self.quit_keys:
            if not session.alive():
                break
            session.send_keys(*keys.split())
            time.sleep(0.3)
        if not session.wait_for_exit(5):
            session.terminate()


class CatInPane(PaneProgram):
    """What the pane alone costs: tee copies the line to the screen and to the log."""

    name = "cat in tmux"
    key = "tmux-cat"
    settle = 0.1

    def words(self, path, log):
        return ["sh", "-c", 'exec tee "$1" < "$0"', path, log]

    def quit(self, running):
        running.session.terminate()


class CatKeysInPane(CatInPane):
    """The same pane the other way round, for the key latency: cat copies the keys to the line."""

    def words(self, path, log):
        return ["sh", "-c", 'stty raw -echo && exec cat > "$0"', path]


class Picocom(PaneProgram):
    name = "picocom"
    key = "picocom"
    quit_keys = ("C-a C-x",)

    def words(self, path, log):
        return ["picocom", "--quiet", "--baud", "115200", "--noreset", "--logfile", log, path]


class Minicom(PaneProgram):
    name = "minicom"
    key = "minicom"
    quit_keys = ("C-a x", "Enter")

    def words(self, path, log):
        return ["minicom", "--device", path, "--baudrate", "115200", "--noinit",
                "--capturefile", log]


class Tio(PaneProgram):
    name = "tio"
    key = "tio"
    quit_keys = ("C-t q",)

    def words(self, path, log):
        return ["tio", "--baudrate", "115200", "--log", "--log-file", log, path]


class Quirno(PaneProgram):
    """quirno /COM1=line, run from a private copy of the binary so that no settings file of a
    build folder changes its screen; the copy has none, so the about screen comes first."""

    key = "quirno"
    status_row = "F1-?"
    quit_keys = ("M-x",)

    def __init__(self, executable, hex_mode=False, options=(), name=None, label="quirno"):
        self.executable = executable
        self.hex_mode = hex_mode
        self.options = list(options)
        self.name = name or ("quirno HEX" if hex_mode else "quirno ASCII")
        # The name of its rows in the measures that have one row of quirno.
        self.label = label

    def missing(self):
        if not (self.executable and os.access(self.executable, os.X_OK)):
            return f"not yet measured: no quirno binary at {self.executable}"
        return None

    def words(self, path, log):
        return [self.executable, f"/COM1={path}", *self.options]

    def start(self, reaper, folder, line):
        reason = self.missing()
        if reason is not None:
            raise NotBuilt(reason)
        return super().start(reaper, folder, line)

    def make_ready(self, running):
        session = running.session
        about = "Press any key to continue"
        if not session.wait_for(lambda rows: any(about in row or self.status_row in row
                                                 for row in rows), 10):
            raise NotReady("quirno showed neither its about screen nor its status bar")
        if any(about in row for row in session.screen()):
            session.send_keys("Space")
            if not session.wait_for(lambda rows: not any(about in row for row in rows), 5):
                raise NotReady("quirno kept its about screen after a key")
        if self.hex_mode:
            self.press(session, "F4", "F4- HEX", "F4 did not switch to HEX")

    def start_logging(self, running):
        """F3, then Enter on the empty name: the log is QUIRNO.LOG in the current folder."""
        session = running.session
        self.press(session, "F3", "Enter Output File Name", "F3 did not ask for a log name")
        self.press(session, "Enter", "F3-LOG", "Enter did not start the log")
        running.log = os.path.join(os.path.dirname(running.log), "QUIRNO.LOG")

    @staticmethod
    def press(session, key, expected, failure):
        session.send_keys(key)
        if not session.wait_for_text(expected, 5):
            raise NotReady(failure)


# Time stamps on every line and three highlight rules (a word that comes in every line, one that
# never comes, and an expression for the negative temperatures): the received path's stages at
# work on every line of a flood.
STAMPED_OPTIONS = ("--timestamps", "--highlight=OK=lightgreen", "--highlight=ERROR=lightred",
                   "--highlight=T=-[0-9.]+=lightcyan")


def stamped_quirno(executable):
    return Quirno(executable, options=STAMPED_OPTIONS, name="quirno stamps, 3 rules",
                  label="quirno stamps, 3 rules")
