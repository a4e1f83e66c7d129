"""Everything a run starts is registered here and ended on the way out, Ctrl-C included."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

from procinfo import process_start


class Interrupted(BaseException):
    """SIGTERM or SIGHUP: unwinds like Ctrl-C (past every `except Exception`) so that the same
    cleanup runs."""


def raise_interrupted(signum, frame):
    raise Interrupted(signal.Signals(signum).name)


def install_signal_handlers():
    # Ctrl-C too when started in the background, where a shell leaves SIGINT ignored.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, raise_interrupted)


def process_alive(pid, start=None):
    current = process_start(pid)
    return current is not None and (start is None or current == start)


def end_process(pid, start=None, grace=2.0):
    """SIGTERM, then SIGKILL after grace seconds; only ever for a process this run started."""
    if start is None:
        start = process_start(pid)
    for signum in (signal.SIGTERM, signal.SIGKILL):
        if not process_alive(pid, start):
            return
        try:
            os.kill(pid, signum)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + grace
        while process_alive(pid, start) and time.monotonic() < deadline:
            time.sleep(0.02)


class Reaper:
    """Processes, tmux servers and folders of one measurement, undone in reverse order on leaving
    its `with` block, however it is left."""

    def __init__(self):
        self.undo = []

    def popen(self, arguments, **options):
        process = subprocess.Popen(arguments, **options)
        self.undo.append(lambda: self.end_child(process))
        return process

    @staticmethod
    def end_child(process):
        if process.poll() is None:
            end_process(process.pid)
        try:
            process.wait(timeout=2)
        except subprocess.TimeoutExpired:
            pass

    def watch_pid(self, pid):
        """A process started on our behalf by tmux (a pane's program)."""
        start = process_start(pid)
        if start is not None:
            self.undo.append(lambda: end_process(pid, start))

    def on_exit(self, action):
        self.undo.append(action)

    def temporary_folder(self, prefix):
        path = tempfile.mkdtemp(prefix=prefix)
        self.undo.append(lambda: shutil.rmtree(path, ignore_errors=True))
        return path

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.release()
        return False

    def release(self):
        while self.undo:
            action = self.undo.pop()
            try:
                action()
            except Exception:  # one failed cleanup must not leave the others undone
                pass
