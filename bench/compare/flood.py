"""Receive flood with logging on: MB/s from the first byte written into the line until the
program's log holds every byte, and whether the log is byte-exact."""

import os
import random
import time

import procinfo
from cleanup import Reaper
from line import Line
from outcome import Outcome, byte_count, first_difference

STALL_SECONDS = 3.0  # the writer is done and the log has not grown for this long: it never will


def text_lines(size):
    """An instrument's measurement lines, CR LF ended, deterministic."""
    generator = random.Random(1)
    lines = []
    total = 0
    number = 0
    while total < size:
        number += 1
        line = (f"{number:08d} T={generator.uniform(-40, 125):+09.3f} "
                f"P={generator.uniform(800, 1200):08.2f} "
                f"U={generator.uniform(0, 10):07.4f} OK\r\n")
        lines.append(line)
        total += len(line)
    return "".join(lines).encode("ascii")[:size]


def random_bytes(size):
    """Every byte value, evenly: escape sequences, NUL, XON/XOFF and 0xFF included."""
    return random.Random(2).randbytes(size)


def log_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def measure_flood(program, data, timeout):
    """Two outcomes: MB/s with the log's verdict, and the program's CPU milliseconds per MB
    (all its threads and processes, from its start of logging until it has written the log)."""
    with Reaper() as reaper:
        folder = reaper.temporary_folder("quirno-bench-flood-")
        line = Line()
        reaper.on_exit(line.close)
        line.start_reading()  # whatever the program answers (a pane's replies) must not block it
        running = program.start(reaper, folder, line)
        program.start_logging(running)
        cpu_before = procinfo.cpu_seconds(running.pid)
        outcome = watch_flood(running, line, data, time.monotonic() + timeout)
        per_megabyte = (outcome.cpu_seconds - cpu_before) * 1000.0 / (len(data) / 1e6)
        return outcome, Outcome([per_megabyte])


def watch_flood(running, line, data, deadline):
    writer = line.flood(data, deadline)
    size = 0
    last_growth = None
    while True:
        now = time.perf_counter()
        current = log_size(running.log)
        if current > size:
            size, last_growth = current, now
        if size >= len(data):
            break
        quiet_since = max(last_growth or 0, writer.finished or now)
        if writer.finished is not None and now - quiet_since > STALL_SECONDS:
            break
        if time.monotonic() > deadline or not running.alive():
            break
        time.sleep(0.001)
    while writer.started is None:
        time.sleep(0.001)

    crashed = not running.alive()
    rss = running.peak_rss_kib()
    cpu = procinfo.cpu_seconds(running.pid)
    running.quit()
    difference = first_difference(data, running.log)

    notes = []
    if size >= len(data):
        rate = len(data) / (last_growth - writer.started) / 1e6
    else:
        # The log never filled: the rate is what the program took from the line in the time it
        # kept writing its log (or until the time limit).
        end = max(last_growth or 0, writer.finished or time.perf_counter())
        rate = writer.written / max(end - writer.started, 1e-9) / 1e6
    if crashed:
        notes.append("the program ended during the flood")
    if writer.written < len(data):
        notes.append(f"took only {byte_count(writer.written, len(data))} in the time limit")
    if difference is not None:
        notes.append(f"log {difference}")
    elif size < len(data):
        notes.append(f"log byte-exact only after exit ({byte_count(size, len(data))} before)")
    else:
        notes.append("log byte-exact")
        if writer.finished is not None and last_growth is not None:
            tail = max(last_growth - writer.finished, 0.0) * 1000.0
            notes.append(f"log whole {tail:.0f} ms after the last byte was written")
    fault = crashed or difference is not None or size < len(data)
    outcome = Outcome([rate], "; ".join(notes), fault=fault, rss_kib=rss)
    outcome.cpu_seconds = cpu
    return outcome
