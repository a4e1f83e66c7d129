#!/usr/bin/env python3
"""Network ports end to end: the built terminal in tmux, COM1 mapped to tcp:HOST:PORT or
rfc2217:HOST:PORT of a real ser2net that bridges a pseudo-terminal of the test's own.

    network_e2e_test.py --quirno PATH --case NAME

Cases:
  raw_bytes, rfc2217_bytes   every byte value and runs of FF from the instrument reach the log
                             exactly; a script's lines reach the instrument exactly.
  rfc2217_line               $C COM1:19200,E,7,2 reaches the pseudo-terminal's termios (speed and
                             stop bits: a pty keeps no data size or parity); BREAK keeps it going.
  raw_restart, rfc2217_restart
                             ser2net stopped while data comes: "{COM1 lost}", retries, ser2net
                             started again: "{COM1 reopened}", data going on, the log exact.
  bad_addresses              refused, unresolvable and malformed addresses: a failed open, the
                             status bar shows the settings, nothing else is shown; --ports says why.
  hostile_server             a server sending endless negotiation and malformed subnegotiations
                             between its data: only the data reaches the screen and the log.
"""

import os
import socket
import subprocess
import sys
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import case_arguments, cases_defined_in, expect, run_cases, wait_until  # noqa: E402
from log_e2e_test import Terminal, file_size, read  # noqa: E402


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


class Instrument:
    """A pseudo-terminal: ser2net opens its slave, the test reads and writes the master."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)

    def write(self, data):
        view = memoryview(data)
        while view:
            done = os.write(self.master, view[:4096])
            view = view[done:]

    def read_until(self, size, timeout=10):
        got = bytearray()
        deadline = time.monotonic() + timeout
        os.set_blocking(self.master, False)
        while len(got) < size and time.monotonic() < deadline:
            try:
                got += os.read(self.master, 65536)
            except BlockingIOError:
                time.sleep(0.01)
        return bytes(got)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class Ser2net:
    """ser2net on 127.0.0.1 with a generated configuration: one raw and one telnet(rfc2217)
    port, both bridging the instrument's pty. Stopped (and started again) by the test."""

    def __init__(self, folder, instrument):
        self.raw_port = free_port()
        self.rfc2217_port = free_port()
        self.config = os.path.join(folder, "ser2net.yaml")
        self.output = os.path.join(folder, "ser2net.out")
        with open(self.config, "w") as f:
            f.write(f"""%YAML 1.1
---
connection: &raw
  accepter: tcp,127.0.0.1,{self.raw_port}
  connector: serialdev,{instrument.path},9600n81,local
connection: &rfc
  accepter: telnet(rfc2217),tcp,127.0.0.1,{self.rfc2217_port}
  connector: serialdev,{instrument.path},9600n81,local
""")
        self.process = None
        try:
            self.start()
        except BaseException:
            self.stop()
            raise

    def start(self):
        with open(self.output, "a") as out:
            self.process = subprocess.Popen(["ser2net", "-n", "-d", "-c", self.config],
                                            stdout=out, stderr=subprocess.STDOUT)
        # A bare connect only checks that it listens: ser2net opens the line for it and closes
        # it again when the connection goes.
        wait_until(lambda: accepts(self.raw_port) and accepts(self.rfc2217_port), 10,
                   "ser2net to listen")
        time.sleep(0.3)

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process = None

    def name(self, protocol):
        port = self.raw_port if protocol == "tcp" else self.rfc2217_port
        return f"{protocol}:127.0.0.1:{port}"


class Bridge:
    """The instrument, ser2net in front of it and quirno in tmux on one of its ports."""

    def __init__(self, options, folder, protocol):
        self.instrument = Instrument()
        try:
            self.ser2net = Ser2net(folder, self.instrument)
            try:
                self.terminal = Terminal(options.quirno, folder, self.ser2net.name(protocol))
            except BaseException:
                self.ser2net.stop()
                raise
        except BaseException:
            self.instrument.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.terminal.kill()
        self.ser2net.stop()
        self.instrument.close()


EVERY_BYTE = bytes(range(256)) + b"\xff" * 9 + b"\x00\xff\xff\x00" + bytes(range(255, -1, -1))


def run_script(terminal, folder, name, lines):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"\n".join(lines) + b"\n")
    terminal.send_keys("F2")
    terminal.wait_for_text("Enter Script File Name")
    terminal.send_text(name)
    terminal.send_keys("Enter")


def bytes_both_ways(options, folder, protocol):
    log = os.path.join(folder, "bytes.log")
    with Bridge(options, folder, protocol) as bridge:
        terminal = bridge.terminal
        terminal.start_log("bytes.log")
        bridge.instrument.write(EVERY_BYTE)
        wait_until(lambda: file_size(log) >= len(EVERY_BYTE), 20, "every byte in the log")
        # Script lines carry every byte but 0, LF (the line end) and 26 (the end of a text
        # file); a "$$" line is sent as it stands, CR appended.
        sendable = bytes(b for b in range(1, 256) if b not in (10, 13, 26, ord(";")))
        lines = [b"$$" + sendable[i:i + 100] for i in range(0, len(sendable), 100)]
        lines.append(b"$$" + b"\xff" * 40)
        run_script(terminal, folder, "send.scr", lines)
        expected = b"".join(line[2:] + b"\r" for line in lines)
        arrived = bridge.instrument.read_until(len(expected))
        expect(arrived == expected, f"the instrument got {arrived!r}, not the script's lines")
        terminal.send_keys("M-x")
        terminal.ends_normally()
    logged = read(log)
    expect(logged == EVERY_BYTE, f"the log holds {len(logged)} bytes that differ from those sent")


def case_raw_bytes(options, folder):
    bytes_both_ways(options, folder, "tcp")


def case_rfc2217_bytes(options, folder):
    bytes_both_ways(options, folder, "rfc2217")


def case_rfc2217_line(options, folder):
    with Bridge(options, folder, "rfc2217") as bridge:
        terminal = bridge.terminal
        # The start-up open already set the line: the default 9600 baud, 1 stop bit.
        wait_until(lambda: termios.tcgetattr(bridge.instrument.slave)[5] == termios.B9600, 10,
                   "9600 baud on the pty")
        run_script(terminal, folder, "line.scr", [b"$C COM1:19200,E,7,2", b"$B", b"after"])
        wait_until(lambda: termios.tcgetattr(bridge.instrument.slave)[5] == termios.B19200, 10,
                   "19200 baud on the pty")
        attributes = termios.tcgetattr(bridge.instrument.slave)
        expect(attributes[2] & termios.CSTOPB, "the pty was not set to 2 stop bits")
        arrived = bridge.instrument.read_until(6)
        expect(arrived == b"after\r", f"after the BREAK the instrument got {arrived!r}")
        terminal.wait_for_text("19200,E,7,2")
        terminal.send_keys("M-x")
        terminal.ends_normally()


def restart(options, folder, protocol):
    log = os.path.join(folder, "restart.log")
    with Bridge(options, folder, protocol) as bridge:
        terminal = bridge.terminal
        terminal.start_log("restart.log")
        status = terminal.capture()[-1]
        before = b"".join(b"before line %04d\r\n" % i for i in range(200))
        bridge.instrument.write(before)
        wait_until(lambda: file_size(log) >= len(before), 20, "the first lines in the log")
        bridge.ser2net.stop()
        terminal.wait_for_text("{COM1 lost}")
        time.sleep(1)  # a few refused retries
        expect(terminal.capture()[-1] == status, "the status bar changed while the port was lost")
        bridge.ser2net.start()
        terminal.wait_for_text("{COM1 reopened}")
        after = b"".join(b"after line %04d\r\n" % i for i in range(200))
        bridge.instrument.write(after)
        terminal.send_text("X")
        arrived = bridge.instrument.read_until(1)
        expect(arrived == b"X", f"after the reopen a typed key gave {arrived!r}")
        marks = b"{COM1 lost}\r\n{COM1 reopened}\r\n"
        wait_until(lambda: file_size(log) >= len(before + marks + after), 20,
                   "the later lines in the log")
        expect(terminal.capture()[-1] == status, "the status bar changed after the reopen")
        terminal.send_keys("M-x")
        terminal.ends_normally()
    logged = read(log)
    expect(logged == before + marks + after, f"the log holds {logged[-200:]!r} at its end")


def case_raw_restart(options, folder):
    restart(options, folder, "tcp")


def case_rfc2217_restart(options, folder):
    restart(options, folder, "rfc2217")


def case_bad_addresses(options, folder):
    closed = free_port()
    names = {
        f"tcp:127.0.0.1:{closed}": "cannot be opened: connection refused",
        f"rfc2217:[::1]:{closed}": "cannot be opened: connection refused",
        "tcp:no-such-host.invalid:2000": "cannot be opened: name does not resolve",
        "rfc2217:[::1:2000": "not a network address",
    }
    for name in names:
        with Terminal(options.quirno, folder, name) as terminal:
            screen = terminal.capture()
            expect("9600,N,8,1" in screen[-1], f"{name}: the status bar shows {screen[-1]!r}")
            expect(all(not row.strip() for row in screen[:-1]),
                   f"{name}: something was shown besides the status bar", terminal)
            terminal.send_keys("M-x")
            terminal.ends_normally()
    instrument = Instrument()
    server = Ser2net(folder, instrument)
    try:
        names[server.name("rfc2217")] = "server answers, telnet with RFC 2217"
        slash = [f"/COM{i + 1}={name}" for i, name in enumerate(names)]
        listed = subprocess.run([options.quirno, *slash, "--ports"], capture_output=True,
                                text=True, timeout=30)
    finally:
        server.stop()
        instrument.close()
    expect(listed.returncode == 0, f"--ports ended with {listed.returncode}")
    lines = listed.stdout.splitlines()
    for i, (name, state) in enumerate(names.items()):
        expect(lines[i].startswith(f"COM{i + 1}") and name in lines[i] and state in lines[i],
               f"--ports says {lines[i]!r} of {name}")


class HostileServer:
    """A telnet server that wraps every piece of its data in endless negotiation, commands and
    malformed subnegotiations, and swallows what it is sent. It sends once go is set."""

    NOISE = (bytes([255, 253, 24, 255, 251, 31, 255, 253, 1, 255, 241, 255, 246])
             + bytes([255, 250, 44, 106, 0x10, 255, 253, 3])  # cut short by a command
             + bytes([255, 250, 24, 1]) + b"not data" * 20 + bytes([255, 240])
             + bytes([255, 250, 44]) + bytes([106]) * 300 + bytes([255, 240])  # too long
             + bytes([255, 240, 255, 255])  # a stray SE, then a real FF
             + bytes([255, 250, 255, 240]))  # no option byte: ends at its IAC SE

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.received = bytearray()
        self.sent = bytearray()
        self.go = threading.Event()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        connection, _ = self.listener.accept()
        threading.Thread(target=self.swallow, args=(connection,), daemon=True).start()
        self.go.wait(30)
        for line in range(300):
            data = b"data line %03d\r\n" % line
            connection.sendall(self.NOISE + data)
            self.sent += b"\xff" + data
            time.sleep(0.002)
        self.done.set()

    def swallow(self, connection):
        while chunk := connection.recv(65536):
            self.received += chunk


def case_hostile_server(options, folder):
    server = HostileServer()
    log = os.path.join(folder, "hostile.log")
    with Terminal(options.quirno, folder, f"rfc2217:127.0.0.1:{server.port}") as terminal:
        terminal.start_log("hostile.log")
        server.go.set()
        server.done.wait(30)
        wait_until(lambda: file_size(log) >= len(server.sent), 20, "the data in the log")
        screen = terminal.capture()
        expect(screen[-3] == "\u00a0data line 299", f"the screen ends {screen[-3:]!r}", terminal)
        expect(all(row.startswith("\u00a0data line ") or not row for row in screen[:-1]),
               "the screen holds more than the data", terminal)
        terminal.send_text("typed")
        wait_until(lambda: server.received.endswith(b"typed"), 10, "a typed word at the server")
        terminal.send_keys("M-x")
        terminal.ends_normally()
    logged = read(log)
    expect(logged == bytes(server.sent), f"the log holds {len(logged)} bytes unlike the data")


CASES = cases_defined_in(globals())


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-network-e2e-", parser=case_arguments(CASES, sim=False)))
