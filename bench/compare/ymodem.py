"""YMODEM receive: lrzsz's sb sends one file into the line; MB/s from the start of the receive
until the received file holds every byte, for quirno (Ctrl-PgDn) and for lrzsz's own rb."""

import os
import shutil
import subprocess
import time

from cleanup import Reaper
from line import Line
from outcome import NotReady, Outcome, byte_count, first_difference
from terminals import wait_until

FILE_NAME = "ydata.bin"
WINDOW_TITLE = "YMODEM Receive"
STALL_SECONDS = 5.0  # a receiver that has ended, or has written nothing for this long


class Receive:
    """A receive in progress: when it started, whether it still runs, and how it is ended."""

    def __init__(self, started, receiving, finish=lambda: None):
        self.started = started
        self.receiving = receiving
        self.finish = finish


class Rb:
    name = "rb"
    key = "rb"

    def missing(self):
        return None if shutil.which("rb") else "rb not installed"

    def receive(self, reaper, folder, line):
        started = time.perf_counter()
        process = reaper.popen(["rb"], cwd=folder, stdin=line.slave, stdout=line.slave,
                               stderr=subprocess.DEVNULL)
        return Receive(started, lambda: process.poll() is None)


class QuirnoReceiver:
    name = "quirno"
    key = "quirno"

    def __init__(self, quirno):
        self.quirno = quirno

    def missing(self):
        return self.quirno.missing()

    def receive(self, reaper, folder, line):
        running = self.quirno.start(reaper, folder, line)
        session = running.session
        started = time.perf_counter()
        session.send_keys("C-NPage")
        if not session.wait_for_text(WINDOW_TITLE, 3):
            raise NotReady("Ctrl-PgDn opened no receive window")

        def finish():
            rss = running.peak_rss_kib()
            # The window stays two seconds after the end; Alt-X is read once it has closed.
            session.wait_for(lambda rows: not any(WINDOW_TITLE in row for row in rows), 10)
            running.quit()
            return rss

        return Receive(started, lambda: any(WINDOW_TITLE in row for row in session.screen()),
                       finish)


def measure_ymodem(receiver, data, one_k_blocks, timeout):
    if shutil.which("sb") is None:
        return Outcome(note="sb not installed", missing=True)
    with Reaper() as reaper:
        folder = reaper.temporary_folder("quirno-bench-ymodem-")
        source = os.path.join(folder, "send")
        os.mkdir(source)
        with open(os.path.join(source, FILE_NAME), "wb") as f:
            f.write(data)
        line = Line()
        reaper.on_exit(line.close)
        options = ["-k"] if one_k_blocks else []
        sender = reaper.popen(["sb", *options, FILE_NAME], cwd=source, stdin=line.master,
                              stdout=line.master, stderr=subprocess.DEVNULL)
        receive = receiver.receive(reaper, folder, line)
        target = os.path.join(folder, FILE_NAME)
        size, finished = watch_file(target, len(data), receive.receiving,
                                    time.monotonic() + timeout)
        outcome = judge(data, target, size, finished - receive.started)
        wait_until(lambda: sender.poll() is not None, 10, 0.1)
        outcome.rss_kib = receive.finish()
        return outcome


def watch_file(path, expected, receiving, deadline):
    """Polls the received file's size: (size, perf_counter time of its last growth)."""
    size = 0
    last_growth = time.perf_counter()
    while size < expected and time.monotonic() < deadline:
        now = time.perf_counter()
        try:
            current = os.path.getsize(path)
        except OSError:
            current = 0
        if current > size:
            size, last_growth = current, now
        elif now - last_growth > STALL_SECONDS and not receiving():
            break
        time.sleep(0.002)
    return size, last_growth


def judge(data, path, size, elapsed):
    """size: what the file held when the watch ended; a receiver cut off by the time limit may
    have written more since, so only that much of it is judged."""
    rate = size / max(elapsed, 1e-9) / 1e6
    if size == 0:
        return Outcome([0.0], "nothing received", fault=True)
    if size < len(data):
        with open(path, "rb") as f:
            correct = f.read(size) == data[:size]
        note = (f"incomplete: {byte_count(size, len(data))} in {elapsed:.0f} s, "
                f"{'all correct' if correct else 'with wrong bytes'}")
        return Outcome([rate], note, fault=True)
    difference = first_difference(data, path)
    note = "file byte-exact" if difference is None else f"file {difference}"
    return Outcome([rate], note, fault=difference is not None)
