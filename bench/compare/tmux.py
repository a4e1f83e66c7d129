"""A private tmux server with one 80x25 pane, for a terminal under test. No client is attached:
what the pane costs is tmux parsing the output into its grid, the same for every program."""

import os
import subprocess
import threading
import time

from cleanup import end_process, process_alive
from outcome import NotReady

CONFIGURATION = """\
set -g status off
set -g escape-time 0
set -g history-limit 2000
"""

SESSION = "bench"


class TmuxSession:
    def __init__(self, reaper, folder, command, environment=None):
        self.socket = os.path.join(folder, "tmux.socket")
        configuration = os.path.join(folder, "tmux.conf")
        with open(configuration, "w") as f:
            f.write(CONFIGURATION)
        arguments = ["new-session", "-d", "-s", SESSION, "-x", "80", "-y", "25", "-c", folder]
        for name, value in (environment or {}).items():
            arguments += ["-e", f"{name}={value}"]
        self.tmux("-f", configuration, *arguments, "exec " + command)
        reaper.on_exit(self.kill_server)
        # Manual sizing keeps the pane at 80x25 whoever attaches; tmux 3.3 fails if this is in the
        # configuration when the first session is made, so it is set afterwards.
        try:
            self.tmux("set", "-g", "window-size", "manual")
            self.pid = int(self.tmux("display", "-p", "-t", SESSION, "#{pane_pid}"))
        except NotReady:
            raise NotReady(f"ended as soon as it started: {command}") from None
        reaper.watch_pid(self.pid)

    def tmux(self, *arguments):
        completed = subprocess.run(["tmux", "-S", self.socket, *arguments], capture_output=True,
                                   text=True, timeout=10)
        if completed.returncode != 0:
            raise NotReady(f"tmux {arguments[0]}: {completed.stderr.strip()}")
        return completed.stdout.strip()

    def kill_server(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=10)

    def send_keys(self, *keys):
        self.tmux("send-keys", "-t", SESSION, *keys)

    def screen(self):
        """The pane's text, one string per row ("" once the pane has gone)."""
        completed = subprocess.run(
            ["tmux", "-S", self.socket, "capture-pane", "-p", "-t", SESSION],
            capture_output=True, text=True, timeout=10)
        return completed.stdout.split("\n") if completed.returncode == 0 else []

    def wait_for(self, condition, timeout):
        """Polls the screen until condition(rows) holds; False after timeout seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition(self.screen()):
                return True
            if not self.alive():
                return False
            time.sleep(0.05)
        return False

    def wait_for_text(self, text, timeout):
        return self.wait_for(lambda rows: any(text in row for row in rows), timeout)

    def alive(self):
        return process_alive(self.pid)

    def wait_for_exit(self, timeout):
        deadline = time.monotonic() + timeout
        while self.alive() and time.monotonic() < deadline:
            time.sleep(0.02)
        return not self.alive()

    def terminate(self):
        end_process(self.pid)

    def control_client(self, reaper):
        return ControlClient(reaper, self.socket)


class ControlClient:
    """A tmux control-mode client: send-keys written to its input reach the pane without starting
    a tmux client process per key, which would add milliseconds of noise to every sample."""

    def __init__(self, reaper, socket):
        self.process = reaper.popen(["tmux", "-S", socket, "-C", "attach", "-t", SESSION],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
        # Its notifications (%output of the pane ...) are drained so that tmux never waits on us.
        threading.Thread(target=self.drain, daemon=True).start()

    def drain(self):
        while self.process.stdout.read(65536):
            pass

    def send_literal(self, text):
        """Types text into the pane; returns the perf_counter time just before tmux gets it."""
        command = f"send-keys -t {SESSION} -l {text}\n".encode()
        sent = time.perf_counter()
        self.process.stdin.write(command)
        self.process.stdin.flush()
        return sent
