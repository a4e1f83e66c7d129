"""On a silent line: CPU used while idle, and the time from a key given to tmux until the byte
is read at the line's other end. One session gives both."""

import random
import time

import procinfo
from cleanup import Reaper
from line import Line
from outcome import Outcome

SETTLE_SECONDS = 1.0  # start-up work (first screen, terminal queries) is not idle time
KEY_TIMEOUT = 2.0


def measure_idle(program, idle_seconds, samples):
    """Three outcomes: idle CPU in percent of one core, the wake-ups of all the program's
    threads in that time (voluntary context switches), and the key latencies in milliseconds."""
    with Reaper() as reaper:
        folder = reaper.temporary_folder("quirno-bench-idle-")
        line = Line()
        reaper.on_exit(line.close)
        line.start_reading()
        running = program.start(reaper, folder, line)
        time.sleep(SETTLE_SECONDS)
        idle, wake_ups = idle_cpu(running, idle_seconds)
        latency = key_latency(reaper, running, line, samples)
        idle.rss_kib = running.peak_rss_kib()  # one session: its memory is counted once
        running.quit()
        return idle, wake_ups, latency


def idle_cpu(running, seconds):
    switches_before = procinfo.voluntary_switches(running.pid)
    cpu_before, wall_before = procinfo.cpu_seconds(running.pid), time.monotonic()
    time.sleep(seconds)
    cpu_after, wall_after = procinfo.cpu_seconds(running.pid), time.monotonic()
    switches = procinfo.voluntary_switches(running.pid) - switches_before
    if not running.alive():
        ended = Outcome(note="the program ended while idle", fault=True)
        return ended, ended
    percent = (cpu_after - cpu_before) / (wall_after - wall_before) * 100.0
    return Outcome([percent]), Outcome([switches])


def key_latency(reaper, running, line, samples):
    client = running.session.control_client(reaper)
    generator = random.Random(3)
    latencies = []
    line.discard_received()
    # The first key also pays for the control client's start; it is typed but not counted.
    for index in range(samples + 1):
        key = "abcdefghijklmnopqrstuvwxyz"[index % 26]
        sent = client.send_literal(key)
        answer = line.next_received(KEY_TIMEOUT)
        if answer is None:
            return Outcome(latencies, f"key {key!r} never reached the line", fault=True)
        arrival, data = answer
        if data != key.encode():
            return Outcome(latencies, f"key {key!r} reached the line as {data!r}", fault=True)
        if index > 0:
            latencies.append((arrival - sent) * 1000.0)
        # Irregular gaps, so that no sample rides on a wake-up left over from the one before.
        time.sleep(generator.uniform(0.01, 0.03))
    return Outcome(latencies)
