"""quirno beside the limit of the line and beside its peers, measured side by side in one run.

    python3 bench/compare [--quirno build/app/quirno] [--size 50] [--runs 5] [--markdown FILE]

Receive floods through a pty with logging on (text lines and random bytes; cat to a file is the
limit, cat in the same tmux what the pane costs) with their CPU per MB, text lines paced at 115200
baud and at 1 MB/s (CPU of the program and of its tmux, how soon the last line is on the screen),
idle CPU, wake-ups and key latency on a silent line, peak RSS, and YMODEM receive from lrzsz's sb beside lrzsz's rb. Peers run where installed (picocom,
minicom, tio). Every measure is a median of --runs runs with min and max. Needs Debian's python3,
tmux, lrzsz and, for the peers, picocom, minicom and tio.
"""

import sys

sys.dont_write_bytecode = True  # nothing of the benchmark lands in the source tree

import argparse
import os
import shutil

import plan
from cleanup import Interrupted, Reaper, install_signal_handlers
from report import as_markdown, as_text

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PEERS = ("picocom", "minicom", "tio", "rb")


def parse_arguments(arguments):
    parser = argparse.ArgumentParser(prog="bench/compare", description=__doc__.split("\n")[0])
    parser.add_argument("--quirno", default=os.path.join(REPOSITORY, "build", "app", "quirno"),
                        help="the quirno binary (a Release build)")
    # A flood's figure includes the 20 ms of quiet the log waits for before its last write: at
    # 50 MB that is a few hundredths of it, at 20 MB on a fast line nearly a tenth.
    parser.add_argument("--size", type=float, default=50.0, help="MB per flood (default 50)")
    parser.add_argument("--ymodem-size", type=float, default=20.0,
                        help="MB per YMODEM file (default 20)")
    parser.add_argument("--runs", type=int, default=5, help="runs of each measure (default 5)")
    parser.add_argument("--idle-seconds", type=float, default=30.0)
    parser.add_argument("--paced-seconds", type=float, default=10.0,
                        help="seconds each paced line is measured (default 10)")
    parser.add_argument("--latency-samples", type=int, default=50)
    parser.add_argument("--timeout", type=float, default=120.0,
                        help="seconds one flood may take (default 120)")
    parser.add_argument("--ymodem-timeout", type=float, default=60.0,
                        help="seconds one YMODEM receive may take (default 60)")
    parser.add_argument("--relay-tool", metavar="PATH",
                        help="ymodem_receive_tool, for YMODEM on a relayed line beside a "
                        "receiver that only ACKs (bench/run.sh builds and passes it)")
    parser.add_argument("--peers", default=",".join(PEERS),
                        help=f"peers to run, of {','.join(PEERS)}; 'none' for quirno alone")
    parser.add_argument("--measures", default=",".join(plan.MEASURES),
                        help=f"of {','.join(plan.MEASURES)} (default all)")
    parser.add_argument("--markdown", metavar="FILE", help="also write the table as Markdown")
    parser.add_argument("--strict", action="store_true",
                        help="exit 1 when quirno got a measured run wrong (log or file not "
                        "byte-exact, a hang, a crash); features not built yet do not count")
    options = parser.parse_args(arguments)
    options.peers = [] if options.peers == "none" else options.peers.split(",")
    options.measures = options.measures.split(",")
    for name in options.peers:
        if name not in PEERS:
            parser.error(f"unknown peer {name}")
    for name in options.measures:
        if name not in plan.MEASURES:
            parser.error(f"unknown measure {name}")
    if (options.size <= 0 or options.ymodem_size <= 0 or options.runs < 1
            or options.latency_samples < 1):
        parser.error("--size, --ymodem-size, --runs and --latency-samples must be positive")
    return options


def private_copy(reaper, executable):
    """quirno keeps its settings file beside its binary: a copy of its own keeps any build
    folder's settings out of the measurement."""
    if not os.access(executable, os.X_OK):
        return executable
    folder = reaper.temporary_folder("quirno-bench-bin-")
    copy = os.path.join(folder, "quirno")
    shutil.copy2(executable, copy)
    return copy


def main(arguments):
    options = parse_arguments(arguments)
    install_signal_handlers()
    if shutil.which("tmux") is None:
        print("bench/compare: tmux is not installed", file=sys.stderr)
        return 2
    with Reaper() as reaper:
        quirno = private_copy(reaper, options.quirno)
        measures = plan.run(options, quirno)
    table = as_text(measures)
    print(table, end="")
    if options.markdown:
        with open(options.markdown, "w") as f:
            f.write(as_markdown(measures, plan.preamble(options, REPOSITORY)))
    if options.strict and plan.quirno_faults(measures):
        print("bench/compare: quirno got a measured run wrong (see the notes)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (KeyboardInterrupt, Interrupted):
        print("\nbench/compare: interrupted; everything it started has been ended",
              file=sys.stderr)
        sys.exit(130)
