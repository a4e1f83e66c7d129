"""What is measured, in which order, and against which limit. Each run measures every program in
turn, so that the limits and the programs see the same machine state."""

import os
import platform
import statistics
import subprocess
import sys

from flood import measure_flood, random_bytes, text_lines
from idle import measure_idle
from paced import measure_paced
from outcome import Outcome, failed
from relay import ACK_ONLY, OURS, measure_relay
from report import Measure
from terminals import (CatInPane, CatKeysInPane, CatToFile, Minicom, Picocom, Quirno, Tio,
                       stamped_quirno)
from ymodem import QuirnoReceiver, Rb, measure_ymodem

MEASURES = ("flood", "paced", "idle", "ymodem")
MIB = 1024.0
# Paced lines: 115200 baud (8N1, ten bits a byte) and a fast line of 1 MB/s.
PACED_RATES = (("115200", 11520.0, "115200 baud"), ("1m", 1e6, "1 MB/s"))


def median_at_least(fraction):
    return lambda figures, base, medians: statistics.median(figures) >= fraction * base


def median_at_most(fraction):
    return lambda figures, base, medians: statistics.median(figures) <= fraction * base


def below_both(figures, base, medians):
    """At most half of picocom's and below cat's in the same pane."""
    cat = medians.get("cat in tmux")
    median = statistics.median(figures)
    return median <= 0.5 * base and (cat is None or median < cat)


def paced_measures(key, title):
    cpu_target = (("<= 0.5x picocom, < cat in tmux", below_both) if key == "115200" else None)
    return {
        f"cpu{key}": Measure(f"{title}, program CPU, % of a core", "%", 2, "picocom", "ratio",
                             cpu_target),
        f"tmux{key}": Measure(f"{title}, tmux CPU, % of a core", "%", 2, "cat in tmux",
                              "ratio"),
        f"shown{key}": Measure(f"{title}, last line on screen after, ms", "ms", 0, None, None,
                               ("<= 50 ms",
                                lambda figures, base, medians: max(figures) <= 50.0)),
    }


def new_measures():
    return {
        "text": Measure("flood, text lines, MB/s", "MB/s", 1, "cat > file", "ratio",
                        (">= 0.9x cat", median_at_least(0.9))),
        "textcpu": Measure("flood, text lines, CPU ms per MB", "ms", 1, "cat > file", "ratio",
                           ("<= 2.0x cat", median_at_most(2.0))),
        "stamped": Measure("flood, text lines, time stamps and 3 highlight rules, MB/s", "MB/s",
                           1, "cat > file", "ratio", (">= 0.8x cat", median_at_least(0.8))),
        "stampedcpu": Measure("115200 baud, time stamps and 3 highlight rules, program CPU, % of a "
                              "core", "%", 2, "picocom", "ratio",
                              ("< picocom", lambda figures, base, medians:
                               statistics.median(figures) < base)),
        "random": Measure("flood, random bytes, MB/s", "MB/s", 1, "cat > file", "ratio",
                          (">= 0.9x cat", median_at_least(0.9))),
        "randomcpu": Measure("flood, random bytes, CPU ms per MB", "ms", 1, "cat > file",
                             "ratio", ("<= 2.0x cat", median_at_most(2.0))),
        **paced_measures(*PACED_RATES[0][::2]),
        **paced_measures(*PACED_RATES[1][::2]),
        "idle": Measure("idle CPU, % of a core", "%", 3, None, None,
                        ("< 0.1 %",
                         lambda figures, base, medians: statistics.median(figures) < 0.1)),
        "wakeups": Measure("idle wake-ups, all threads", "", 0, None, None,
                           ("<= 2", lambda figures, base, medians: max(figures) <= 2)),
        "latency": Measure("key to line, ms", "ms", 2, "cat in tmux", "difference",
                           ("<= cat + 0.5 ms",
                            lambda figures, base, medians: statistics.median(figures) <=
                            base + 0.5)),
        "rss": Measure("peak RSS, MiB", "MiB", 1, None, None,
                       ("< 8 MiB", lambda figures, base, medians: max(figures) < 8.0)),
        "ymodem1k": Measure("YMODEM 1K blocks, MB/s", "MB/s", 2, "rb", "ratio",
                            (">= 2.0x rb", median_at_least(2.0))),
        "ymodem128": Measure("YMODEM 128-byte blocks, MB/s", "MB/s", 2, "rb", "ratio",
                             (">= 1.0x rb", median_at_least(1.0))),
        "relay1k": Measure("YMODEM 1K blocks on a relay, MB/s", "MB/s", 2, ACK_ONLY.name,
                           "ratio", (">= 0.8x ack-only", median_at_least(0.8))),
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
    paced_programs = available([CatInPane(), Quirno(quirno_binary), stamped_quirno(quirno_binary),
                                *[p for p in peer_terminals if p.key == "picocom"]])
    stamped_programs = available([stamped_quirno(quirno_binary)])
    receivers = available(([Rb()] if "rb" in peers else []) +
                          [QuirnoReceiver(Quirno(quirno_binary))])
    size = int(options.size * 1e6)
    datasets = [("text", text_lines(size)), ("random", random_bytes(size))]
    ymodem_data = random_bytes(int(options.ymodem_size * 1e6))

    for number in range(1, options.runs + 1):
        if "flood" in options.measures:
            for key, data in datasets:
                for program in flood_programs:
                    outcome, cpu = attempt(measure_flood, program, data, options.timeout,
                                           results=2)
                    record(measures, key, program.name, outcome, number)
                    record(measures, key + "cpu", program.name, cpu, number)
                    if key == "text" and program.key == "cat":
                        record(measures, "stamped", program.name, outcome, number)
                if key == "text":
                    for program in stamped_programs:
                        outcome, _ = attempt(measure_flood, program, data, options.timeout,
                                             results=2)
                        record(measures, "stamped", program.name, outcome, number)
        if "paced" in options.measures:
            for key, rate, _ in PACED_RATES:
                for program in paced_programs:
                    cpu, pane, shown = attempt(measure_paced, program, rate,
                                               options.paced_seconds, results=3)
                    name = program.label if program.key == "quirno" else program.name
                    # The stamped program's CPU at 115200 baud has a target of its own.
                    stamped = key == "115200" and getattr(program, "options", None)
                    record(measures, "stampedcpu" if stamped else "cpu" + key, name, cpu, number)
                    if key == "115200" and program.key == "picocom":
                        record(measures, "stampedcpu", name, cpu, number)
                    record(measures, "tmux" + key, name, pane, number)
                    record(measures, "shown" + key, name, shown, number)
        if "idle" in options.measures:
            for program in idle_programs:
                idle_outcome, wake_ups, latency = attempt(
                    measure_idle, program, options.idle_seconds, options.latency_samples,
                    results=3)
                name = "quirno" if program.key == "quirno" else program.name
                record(measures, "idle", name, idle_outcome, number)
                record(measures, "wakeups", name, wake_ups, number)
                record(measures, "latency", name, latency, number)
        if "ymodem" in options.measures:
            for key, one_k in (("ymodem1k", True), ("ymodem128", False)):
                for receiver in receivers:
                    outcome = attempt(measure_ymodem, receiver, ymodem_data, one_k,
                                      options.ymodem_timeout)
                    record(measures, key, receiver.name, outcome, number)
            if options.relay_tool:
                for receiver in (ACK_ONLY, OURS):
                    outcome = attempt(measure_relay, options.relay_tool, receiver, ymodem_data,
                                      options.ymodem_timeout)
                    record(measures, "relay1k", receiver.name, outcome, number)
    return list(measures.values())


def quirno_faults(measures):
    return [outcome for measure in measures for name, outcomes in measure.outcomes.items()
            if name.startswith("quirno") for outcome in outcomes if outcome.fault]


def package_version(name):
    completed = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name],
                               capture_output=True, text=True)
    # A package once installed and removed is still known, with an empty version.
    version = completed.stdout.strip() if completed.returncode == 0 else ""
    return version or "not installed"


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
            f"{options.ymodem_size:g} MB, runs: {options.runs}; paced lines for "
            f"{options.paced_seconds:g} s; idle CPU and wake-ups over "
            f"{options.idle_seconds:g} s, {options.latency_samples} keys per run.")
