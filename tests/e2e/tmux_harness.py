"""Drive a program in a real terminal: a detached tmux session of its own.

    from tmux_harness import TmuxSession

    with TmuxSession(["./quirno", "/COM1=/tmp/sim"], width=80, height=25) as tmux:
        tmux.wait_for_text("F1-?")
        tmux.send_keys("F5")
        tmux.send_text("ID\r")
        screen = tmux.capture()            # the pane as plain text lines
        styled = tmux.capture(styles=True) # with the SGR sequences tmux keeps

Each session runs on a private tmux server (its own socket, no user configuration), so tests can
run in parallel and never touch a tmux the user has open. The pane stays after the program exits
(remain-on-exit), so its last screen and exit status can still be read. Standard library only.
"""

import itertools
import os
import shlex
import subprocess
import time

_counter = itertools.count()


class TmuxError(RuntimeError):
    pass


class TmuxSession:
    def __init__(self, command, width=80, height=25, term=None, env=None, cwd=None):
        """command: a list of words (or one shell string). term: the pane's TERM (tmux's
        default-terminal; tmux itself still decodes keys and draws). env: extra environment."""
        self.socket = "quirno-e2e-%d-%d" % (os.getpid(), next(_counter))
        self.width = width
        self.height = height
        if not isinstance(command, str):
            command = " ".join(shlex.quote(str(word)) for word in command)
        prefix = ""
        if env:
            prefix = "env " + " ".join(
                shlex.quote("%s=%s" % (k, v)) for k, v in env.items()) + " "
        setup = []
        if term:
            setup += ["set-option", "-g", "default-terminal", term, ";"]
        self._tmux("-f", "/dev/null", "start-server", ";", *setup,
                   "new-session", "-d", "-s", "e2e", "-x", str(width), "-y", str(height),
                   *(["-c", cwd] if cwd else []), self._with_prefix(prefix, command), ";",
                   "set-option", "-t", "e2e", "remain-on-exit", "on", ";",
                   "set-option", "-t", "e2e", "status", "off")

    @staticmethod
    def _with_prefix(prefix, command):
        """The environment's prefix goes after an exec, which is no program env could run."""
        if command.startswith("exec "):
            return "exec " + prefix + command[len("exec "):]
        return prefix + command

    # -- lifetime ---------------------------------------------------------------------------

    def kill(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False

    # -- input ------------------------------------------------------------------------------

    def send_keys(self, *keys):
        """tmux key names: "F1", "M-F1", "C-NPage", "Up", "Escape", "Enter", "C-c", "a" ..."""
        self._tmux("send-keys", "-t", "e2e", *keys)

    def send_text(self, text):
        """Characters typed as they are (no key names)."""
        self._tmux("send-keys", "-t", "e2e", "-l", text)

    def paste(self, text):
        """text pasted as a terminal pastes it: between bracketed-paste markers when the program
        asked for them (mode 2004), as plain typed characters otherwise."""
        self._tmux("set-buffer", "-b", "e2e-paste", "--", text)
        self._tmux("paste-buffer", "-p", "-d", "-b", "e2e-paste", "-t", "e2e")

    def send_bytes(self, data):
        """Raw bytes as the terminal would send them (for sequences tmux has no name for)."""
        self._tmux("send-keys", "-t", "e2e", "-H", *("%02x" % b for b in bytes(data)))

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # -- output -----------------------------------------------------------------------------

    def capture(self, styles=False, history=False):
        """The visible pane as a list of lines (trailing blanks dropped); with styles=True each
        line keeps the SGR sequences of its colours and attributes (capture-pane -e sends only
        changes, so a line's colours can depend on the lines before it). history=True puts the
        lines scrolled off the top in front: once the program has exited, tmux's "Pane is dead"
        notice scrolls its last output there."""
        args = ["capture-pane", "-t", "e2e", "-p"] + (["-e"] if styles else [])
        args += ["-S", "-"] if history else []
        lines = self._tmux(*args).split("\n")
        return lines if history else lines[: self.height]

    def text(self, history=False):
        return "\n".join(self.capture(history=history))

    def value(self, format_string):
        """A tmux format of the pane, e.g. "#{cursor_x}", "#{alternate_on}", "#{pane_dead}"."""
        return self._tmux("display-message", "-t", "e2e", "-p", format_string).strip()

    def cursor(self):
        """The cursor's 0-based (column, row)."""
        x, y = self.value("#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def dead(self):
        return self.value("#{pane_dead}") == "1"

    def exit_status(self):
        status = self.value("#{pane_dead_status}")
        if status:
            return int(status)
        return self._zombie_status()

    def _zombie_status(self):
        # tmux learns the status when it reaps the process, which under load can come long after
        # the pane died; a zombie already holds its exit code (field 52 of its stat).
        pid = self.value("#{pane_pid}")
        try:
            with open("/proc/%s/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            return None
        if fields[0] != "Z" or len(fields) < 50:
            return None
        code = int(fields[49])
        return (code >> 8) & 0xFF if code & 0x7F == 0 else 128 + (code & 0x7F)

    # -- waiting ----------------------------------------------------------------------------

    def wait_until(self, predicate, timeout=10.0, what="condition"):
        """Polls predicate() until it is true; on time-out raises with the screen shown."""
        deadline = time.monotonic() + timeout
        while True:
            if predicate():
                return
            if time.monotonic() > deadline:
                raise TmuxError("timed out after %.1f s waiting for %s; screen:\n%s"
                                % (timeout, what, self.text()))
            time.sleep(0.05)

    def wait_for_text(self, text, timeout=10.0):
        self.wait_until(lambda: text in self.text(), timeout, repr(text))

    def wait_for_exit(self, timeout=10.0):
        # tmux marks the pane dead when the pty closes, which can be before it has reaped the
        # process: wait for the status as well, not only for the pane to die.
        self.wait_until(lambda: self.dead() and self.exit_status() is not None, timeout,
                        "the program to exit")
        return self.exit_status()

    def _tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket] + list(args),
                                capture_output=True, text=True, check=False)
        if result.returncode != 0:
            raise TmuxError("tmux %s: %s" % (" ".join(args[:3]), result.stderr.strip()))
        return result.stdout
