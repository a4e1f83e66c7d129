"""What is measured, in which order, and against which limit. Each run measures every program in
turn, so that the limits and the programs see the same machine state."""

import os
import platform
import statistics
import subprocess
import sys

from flood import measure_flood, random_bytes, text_lines
from idle import measure_idle
from outcome import Outcome, failed
from report import Measure
from terminals import CatInPane, CatKeysInPane, CatToFile, Minicom, Picocom, Quirno, Tio
from ymodem import QuirnoReceiver, Rb, measure_ymodem

MEASURES = ("flood", "idle", "ymodem")
MIB = 1024.0


def median_at_least(fraction):
    return lambda figures, base: statistics.median(figures) >= fraction * base


def new_measures():
    return {
        "text": Measure("flood, text lines, MB/s", "MB/s", 1, "cat > file", "ratio",
                        (">= 0.5x cat", median_at_least(0.5))),
        "random": Measure("flood, random bytes, MB/s", "MB/s", 1, "cat > file", "ratio",
                          (">= 0.5x cat", median_at_least(0.5))),
        "idle": Measure("idle CPU, % of a core", "%", 3, None, None,
                        ("< 0.1 %", lambda figures, base: statistics.median(figures) < 0.1)),
        "latency": Measure("key to line, ms", "ms", 2, "cat in tmux", "difference",
                           ("<= cat + 0.5 ms",
                            lambda figures, base: statistics.median(figures) <= base + 0.5)),
        "rss": Measure("peak RSS, MiB", "MiB", 1, None, None,
                       ("< 8 MiB", lambda figures, base: max(figures) < 8.0)),
        "ymodem1k": Measure("YMODEM 1K blocks, MB/s", "MB/s", 2, "rb", "ratio",
                            (">= 2.0x rb", median_at_least(2.0))),
        "ymodem128": Measure("YMODEM 128-byte blocks, MB/s", "MB/s", 2, "rb", "ratio",
                             (">= 1.0x rb", median_at_least(1.0))),
    }


def available(programs):
    """Programs that can run here; a missing peer is only reported, a missing quirno is a row
    that reads "not yet measured"."""
    chosen = []
    for program in programs:
        reason = program.missing()
        if reason is None or program.key == "quirno":
            chosen.append(program)
        else:
            progress(f"skipped {program.name}: {reason}")
    return chosen


def progress(text):
    print(text, file=sys.stderr, flush=True)


def record(measures, key, name, outcome, run):
    measures[key].add(name, outcome)
    if outcome.rss_kib is not None and not name.startswith("cat"):
        measures["rss"].add(name.split()[0], Outcome([outcome.rss_kib / MIB]))
    figure = f"{outcome.values[0]:.3g}" if len(outcome.values) == 1 else (
        f"{statistics.median(outcome.values):.3g} (median)" if outcome.values else "-")
    memory = f" (peak RSS {outcome.rss_kib / MIB:.1f} MiB)" if outcome.rss_kib else ""
    progress(f"run {run}: {measures[key].title}: {name}: {figure}{memory} {outcome.note}")


def attempt(measure, *arguments, results=1):
    """measure(*arguments); when it cannot be made, the failure in place of each of its results."""
    try:
        return measure(*arguments)
    except Exception as error:  # a failed measurement leaves the others, and the table, whole
        return failed(error) if results == 1 else (failed(error),) * results


def run(options, quirno_binary):
    measures = new_measures()
    peers = options.peers
    peer_terminals = [p for p in (Picocom(), Minicom(), Tio()) if p.key in peers]
    flood_programs = available([CatToFile(), CatInPane(), Quirno(quirno_binary),
                                Quirno(quirno_binary, hex_mode=True), *peer_terminals])
    idle_programs = available([CatKeysInPane(), Quirno(quirno_binary), *peer_terminals])
    receivers = available(([Rb()] if "rb" in peers else []) +
                          [QuirnoReceiver(Quirno(quirno_binary))])
    size = int(options.size * 1e6)
    datasets = [("text", text_lines(size)), ("random", random_bytes(size))]
    ymodem_data = random_bytes(int(options.ymodem_size * 1e6))

    for number in range(1, options.runs + 1):
        if "flood" in options.measures:
            for key, data in datasets:
                for program in flood_programs:
                    outcome = attempt(measure_flood, program, data, options.timeout)
                    record(measures, key, program.name, outcome, number)
        if "idle" in options.measures:
            for program in idle_programs:
                idle_outcome, latency = attempt(measure_idle, program, options.idle_seconds,
                                                options.latency_samples, results=2)
                name = "quirno" if program.key == "quirno" else program.name
                record(measures, "idle", name, idle_outcome, number)
                record(measures, "latency", name, latency, number)
        if "ymodem" in options.measures:
            for key, one_k in (("ymodem1k", True), ("ymodem128", False)):
                for receiver in receivers:
                    outcome = attempt(measure_ymodem, receiver, ymodem_data, one_k,
                                      options.ymodem_timeout)
                    record(measures, key, receiver.name, outcome, number)
    return list(measures.values())


def quirno_faults(measures):
    return [outcome for measure in measures for name, outcomes in measure.outcomes.items()
            if name.startswith("quirno") for outcome in outcomes if outcome.fault]


def package_version(name):
    completed = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name],
                               capture_output=True, text=True)
    return completed.stdout.strip() if completed.returncode == 0 else "not installed"


def preamble(options, repository):
    commit = subprocess.run(["git", "-C", repository, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip() or "unknown"
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    versions = ", ".join(f"{name} {package_version(name)}"
                         for name in ("tmux", "picocom", "minicom", "tio", "lrzsz"))
    return (f"quirno {commit} on {cpu}, {os.cpu_count()} CPUs, Linux {platform.release()}; "
            f"{versions}. Floods of {options.size:g} MB, YMODEM files of "
            f"{options.ymodem_size:g} MB, runs: {options.runs}; idle CPU over "
            f"{options.idle_seconds:g} s, {options.latency_samples} keys per run.")
