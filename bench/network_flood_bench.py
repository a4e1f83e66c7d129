#!/usr/bin/env python3
"""Network ports: a receive flood through ser2net on loopback with logging on, beside socat
reading the same ser2net port in the same run; and the CPU quirno uses at 115200 baud through
ser2net beside the same line as a local device.

ser2net bridges a pseudo-terminal (the instrument) to a raw TCP port and a telnet(rfc2217) port
on 127.0.0.1. The same random bytes are written into the pty as fast as they are taken, once for
`socat` copying the port to a file (the baseline) and once for quirno in an 80x25 tmux pane with
the log started by F3; a run ends when the file holds every byte. For the CPU figure, text
lines are paced at 11.5 KB/s (115200 baud) for a number of seconds. Not part of the test suite:
it measures, it does not judge.

    bench/network_flood_bench.py --quirno build/app/quirno [--megabytes 20] [--runs 3]
                                 [--cpu-seconds 10]
"""

import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import tty

TMUX_SOCKET = "quirno-network-bench"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Line:
    """The instrument: a pty pair in raw mode; feed() writes bytes in from a thread."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.started = None

    def feed(self, data):
        def run():
            self.started = time.monotonic()
            view = memoryview(data)
            while view:
                written = os.write(self.master, view[:65536])
                view = view[written:]

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        return thread

    def pace(self, seconds, bytes_per_second=11520):
        """Text lines at the line rate, in 10 ms pieces, from a thread."""
        def run():
            line = b"+1.2268E+00 V  reading of the paced line at 115200 baud\r\n"
            piece = (line * (bytes_per_second // 100 // len(line) + 2))[:bytes_per_second // 100]
            end = time.monotonic() + seconds
            tick = time.monotonic()
            while tick < end:
                os.write(self.master, piece)
                tick += 0.01
                time.sleep(max(0, tick - time.monotonic()))

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        return thread

    def drain(self):
        """What quirno sends back is read and dropped, so the pty never fills."""
        def run():
            while True:
                try:
                    if not os.read(self.master, 65536):
                        return
                except OSError:
                    return

        threading.Thread(target=run, daemon=True).start()


class Ser2net:
    def __init__(self, folder, line):
        self.ports = {"tcp": free_port(), "rfc2217": free_port()}
        config = os.path.join(folder, "ser2net.yaml")
        with open(config, "w") as f:
            f.write(f"""%YAML 1.1
---
connection: &raw
  accepter: tcp,127.0.0.1,{self.ports['tcp']}
  connector: serialdev,{line.path},115200n81,local
  options:
    kickolduser: true
connection: &rfc
  accepter: telnet(rfc2217),tcp,127.0.0.1,{self.ports['rfc2217']}
  connector: serialdev,{line.path},115200n81,local
  options:
    kickolduser: true
""")
        self.process = subprocess.Popen(["ser2net", "-n", "-d", "-c", config],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                for port in self.ports.values():
                    socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.05)
        time.sleep(0.5)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def wait_for_size(path, size, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if os.path.getsize(path) >= size:
                return time.monotonic()
        except OSError:
            pass
        time.sleep(0.001)
    return None


def tmux(*args):
    return subprocess.run(["tmux", "-L", TMUX_SOCKET, *args], check=True,
                          capture_output=True, text=True).stdout


def wait_for_screen(text, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if text in tmux("capture-pane", "-p", "-t", "bench"):
            return True
        time.sleep(0.05)
    return False


def run_socat(line, port, data, expected_size, folder):
    out = os.path.join(folder, "socat.out")
    if os.path.exists(out):
        os.remove(out)
    reader = subprocess.Popen(["socat", "-u", f"TCP:127.0.0.1:{port}", f"OPEN:{out},creat"])
    time.sleep(0.5)
    line.feed(data)
    done = wait_for_size(out, expected_size, 600)
    reader.kill()
    reader.wait()
    if done is None:
        sys.exit("socat did not get every byte")
    return len(data) / (done - line.started)


class Quirno:
    """quirno in an 80x25 tmux pane on COM1 = com1, logging into folder/name."""

    def __init__(self, quirno, folder, com1, name):
        self.log = os.path.join(folder, name)
        if os.path.exists(self.log):
            os.remove(self.log)
        subprocess.run(["tmux", "-L", TMUX_SOCKET, "kill-server"], capture_output=True)
        tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "bench",
             f"cd {folder} && exec {quirno} /COM1={com1}")
        if not wait_for_screen("AltX-Exit"):
            sys.exit("quirno did not start")
        if wait_for_screen("Press any key", timeout=1):
            tmux("send-keys", "-t", "bench", "Space")
        tmux("send-keys", "-t", "bench", "F3")
        wait_for_screen("Enter Output File Name")
        tmux("send-keys", "-t", "bench", "-l", name)
        tmux("send-keys", "-t", "bench", "Enter")
        if not wait_for_screen("-LOG"):
            sys.exit("logging did not start")
        self.pid = int(tmux("display-message", "-p", "-t", "bench", "#{pane_pid}").strip())

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        subprocess.run(["tmux", "-L", TMUX_SOCKET, "kill-server"], capture_output=True)
        time.sleep(0.3)


def run_quirno_flood(quirno, line, com1, data, folder):
    terminal = Quirno(quirno, folder, com1, "flood.log")
    try:
        line.feed(data)
        done = wait_for_size(terminal.log, len(data), 1200)
        if done is None:
            sys.exit(f"the log holds {os.path.getsize(terminal.log)} of {len(data)} bytes")
        with open(terminal.log, "rb") as written:
            if written.read() != data:
                sys.exit("the log differs from the bytes sent")
        return len(data) / (done - line.started)
    finally:
        terminal.close()


def cpu_at_line_rate(quirno, line, com1, folder, seconds):
    terminal = Quirno(quirno, folder, com1, "paced.log")
    try:
        time.sleep(0.5)
        before = terminal.cpu_seconds()
        pacer = line.pace(seconds)
        pacer.join()
        used = terminal.cpu_seconds() - before
        return 100 * used / seconds
    finally:
        terminal.close()


def summary(values, scale=1.0, digits=1):
    return (f"{statistics.median(values) * scale:.{digits}f} "
            f"({min(values) * scale:.{digits}f}-{max(values) * scale:.{digits}f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quirno", required=True)
    parser.add_argument("--megabytes", type=float, default=20)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpu-seconds", type=float, default=10)
    options = parser.parse_args()
    quirno = os.path.abspath(options.quirno)
    data = os.urandom(int(options.megabytes * 1_000_000))
    # Through telnet every FF comes doubled, which is what socat writes.
    telnet_size = len(data) + data.count(0xFF)

    with tempfile.TemporaryDirectory(prefix="quirno-network-bench-") as folder:
        line = Line()
        server = Ser2net(folder, line)
        try:
            print(f"receive flood, {options.megabytes:g} MB random bytes, logging on; "
                  f"median (min-max) of {options.runs} runs")
            for protocol in ("tcp", "rfc2217"):
                port = server.ports[protocol]
                name = f"{protocol}:127.0.0.1:{port}"
                socat_rates, quirno_rates, ratios = [], [], []
                for _ in range(options.runs):
                    size = len(data) if protocol == "tcp" else telnet_size
                    socat_rates.append(run_socat(line, port, data, size, folder))
                    quirno_rates.append(run_quirno_flood(quirno, line, name, data, folder))
                    ratios.append(quirno_rates[-1] / socat_rates[-1])
                print(f"  {protocol:8} socat {summary(socat_rates, 1e-6)} MB/s   "
                      f"quirno {summary(quirno_rates, 1e-6)} MB/s   "
                      f"ratio {summary(ratios, digits=2)}  (log byte-exact)")
            line.drain()
            print(f"CPU at 115200 baud, text lines, logging on, {options.cpu_seconds:g} s, "
                  f"% of a core")
            # The local run needs the pty to itself: ser2net holds it while it runs.
            server.stop()
            local = [cpu_at_line_rate(quirno, line, line.path, folder, options.cpu_seconds)
                     for _ in range(options.runs)]
            print(f"  {'local pty':20} {summary(local, digits=2)}")
            server = Ser2net(folder, line)
            for protocol in ("tcp", "rfc2217"):
                com1 = f"{protocol}:127.0.0.1:{server.ports[protocol]}"
                remote = [cpu_at_line_rate(quirno, line, com1, folder, options.cpu_seconds)
                          for _ in range(options.runs)]
                print(f"  {protocol + ' via ser2net':20} {summary(remote, digits=2)}")
        finally:
            server.stop()


if __name__ == "__main__":
    main()
