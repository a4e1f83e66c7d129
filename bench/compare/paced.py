"""Text lines written into the line at a fixed rate, as an instrument sends them, with logging
on: CPU of the program (all its threads) and of its tmux server over the same seconds, how long
after the line goes quiet the last line is on the screen, and whether the log is byte-exact."""

import os
import threading
import time

import procinfo
from cleanup import Reaper
from flood import text_lines
from line import Line
from outcome import Outcome, first_difference

WARM_UP_SECONDS = 1.0  # the first lines scroll the about screen away: not the steady state
SHOWN_TIMEOUT = 2.0


def pace(line, data, rate, stop, state):
    """Writes data line by line, each line when its time has come at rate bytes per second;
    whatever is due is written at once, so a fast rate goes in pieces of a millisecond."""
    lines = data.splitlines(keepends=True)
    start = time.perf_counter()
    sent = 0
    index = 0
    while index < len(lines) and not stop.is_set():
        due = (time.perf_counter() - start) * rate
        piece = bytearray()
        while index < len(lines) and sent + len(piece) + len(lines[index]) <= due:
            piece += lines[index]
            index += 1
        view = memoryview(bytes(piece))
        while view:
            try:
                view = view[os.write(line.master, view):]
            except BlockingIOError:
                time.sleep(0.0005)
        sent += len(piece)
        state.last_line = lines[index - 1] if index else b""
        state.sent = sent
        if index < len(lines):
            wake = start + (sent + len(lines[index])) / rate
            time.sleep(max(0.0, wake - time.perf_counter()))
    state.finished = time.perf_counter()


class PaceState:
    def __init__(self):
        self.sent = 0
        self.last_line = b""
        self.finished = None


def measure_paced(program, rate, seconds):
    """Three outcomes: program CPU and tmux CPU in percent of one core, and the milliseconds
    from the last line written to that line on the screen."""
    with Reaper() as reaper:
        folder = reaper.temporary_folder("quirno-bench-paced-")
        line = Line()
        reaper.on_exit(line.close)
        line.start_reading()
        running = program.start(reaper, folder, line)
        program.start_logging(running)
        server = int(running.session.tmux("display", "-p", "#{pid}"))
        data = text_lines(int(rate * (seconds + WARM_UP_SECONDS)))
        stop = threading.Event()
        state = PaceState()
        writer = threading.Thread(target=pace, args=(line, data, rate, stop, state), daemon=True)
        writer.start()
        time.sleep(WARM_UP_SECONDS)
        before = (procinfo.cpu_seconds(running.pid), procinfo.cpu_seconds(server),
                  time.monotonic())
        time.sleep(seconds)
        after = (procinfo.cpu_seconds(running.pid), procinfo.cpu_seconds(server),
                 time.monotonic())
        stop.set()
        writer.join()
        shown = shown_after(running.session, state)
        alive = running.alive()
        running.quit()
        wall = after[2] - before[2]
        cpu = Outcome([(after[0] - before[0]) / wall * 100.0])
        pane = Outcome([(after[1] - before[1]) / wall * 100.0])
        difference = first_difference(data[:state.sent], running.log)
        if not alive:
            cpu = Outcome(note="the program ended during the run", fault=True)
        elif difference is not None:
            cpu.note, cpu.fault = f"log {difference}", True
        else:
            cpu.note = "log byte-exact"
        return cpu, pane, shown


def shown_after(session, state):
    """Milliseconds from the last write until its line is on the screen (its number, which no
    other line of the run has)."""
    number = state.last_line.split(b" ", 1)[0].decode()
    deadline = state.finished + SHOWN_TIMEOUT
    while time.perf_counter() < deadline:
        # The line's first word, or its second after a time stamp.
        if any(number in row.split()[:2] for row in session.screen()):
            return Outcome([(time.perf_counter() - state.finished) * 1000.0])
        time.sleep(0.002)
    return Outcome(note=f"line {number} not on the screen {SHOWN_TIMEOUT:g} s after the end",
                   fault=True)
