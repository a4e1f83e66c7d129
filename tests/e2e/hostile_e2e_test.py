#!/usr/bin/env python3
"""Full disks, hostile senders and hostile receivers, end to end: the built terminal in tmux on a
pseudo-terminal whose other end this script plays.

    hostile_e2e_test.py --quirno PATH --case NAME

Cases:
  running_log     a YMODEM sender announces the name of the running log: refused, the log kept
  planted_link    a hard link planted under an announced name: replaced, the file it pointed to
                  outside the folder kept
  garbage_flood   after the first C the sender floods random bytes without end: the error limit
                  ends the transfer with the cancel sequence
  escape_quiet    Esc while the receive waits on a quiet line ends it within one second
  full_disk_log   logging into a full 1 MiB tmpfs: an error window, logging stops, the file holds
                  an exact prefix of the stream
  full_disk_ymodem  receiving 3 MB into a full 1 MiB tmpfs: "Failed to write file", the cancel
                  sequence, the part that fitted kept
  sparse_5gib     a YMODEM send of a sparse file of 5 GiB to a receiver that takes two blocks and
                  cancels: the header and the window give the length whole, and the bytes sent
  doubled_acks    a YMODEM receiver that says ACK twice for every block (and refuses the first
                  EOT): the file arrives whole, each block sent once, the send ends as completed

The full-disk cases mount a tmpfs of their own, which needs root; otherwise they are skipped
(exit status 77) with a message that says why.
"""

import contextlib
import os
import random
import select
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (  # noqa: E402
    Failure, Skip, case_arguments, cases_defined_in, copy_program, expect, past_about_screen,
    run_cases, start_program)

SOH, STX, EOT, ACK, NAK, CAN = 0x01, 0x02, 0x04, 0x06, 0x15, 0x18
CRC_REQUEST = ord("C")
# 0-based pane rows of the window's label line and status line on a 25-row screen
LABEL_ROW, STATUS_ROW = 9, 12


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def block(number, payload, size):
    payload = payload.ljust(size, b"\x1a" if number else b"\0")
    crc = crc16(payload)
    return bytes([SOH if size == 128 else STX, number & 0xFF, 255 - (number & 0xFF)]) + payload \
        + bytes([crc >> 8, crc & 0xFF])


class Sender:
    """The instrument's end of the line: the master of a pseudo-terminal whose slave the terminal
    opens as COM1. The slave stays open here too, so the terminal never sees a hang-up."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        tty.setraw(self.master)
        self.path = os.ttyname(self.slave)
        self.received = bytearray()

    def close(self):
        os.close(self.master)
        os.close(self.slave)

    def read_byte(self, timeout):
        """The next byte from the terminal, or None; everything read is kept in received."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return None
        byte = os.read(self.master, 1)[0]
        self.received.append(byte)
        return byte

    def await_byte(self, wanted, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            byte = self.read_byte(deadline - time.monotonic())
            if byte == wanted:
                return True
            if byte == CAN:
                return False
        return False

    def write(self, data):
        view = memoryview(data)
        while view:
            _, ready, _ = select.select([], [self.master], [], 5)
            if not ready:
                raise Failure("the terminal stopped reading the line")
            view = view[os.write(self.master, view):]

    def send_file(self, name, data):
        """One file as a batch; False once the terminal cancelled."""
        if not self.await_byte(CRC_REQUEST):
            return False
        self.write(block(0, name.encode() + b"\0" + str(len(data)).encode(), 128))
        if not self.await_byte(ACK) or not self.await_byte(CRC_REQUEST):
            return False
        for offset in range(0, len(data), 1024):
            self.write(block(offset // 1024 + 1, data[offset:offset + 1024], 1024))
            if not self.await_byte(ACK):
                return False
        self.write(bytes([EOT]))
        if not self.await_byte(ACK) or not self.await_byte(CRC_REQUEST):
            return False
        self.write(block(0, b"", 128))
        return self.await_byte(ACK)

    def read_exactly(self, count, timeout=10):
        data = bytearray()
        deadline = time.monotonic() + timeout
        while len(data) < count and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], deadline - time.monotonic())
            if ready:
                data += os.read(self.master, count - len(data))
        self.received += data
        return bytes(data)

    def read_block(self, timeout=15):
        """The next block from the terminal as (number, payload), "EOT", or None when none came
        or it was damaged; the bytes of each are counted in blocks_seen."""
        start = self.read_byte(timeout)
        if start == EOT:
            return "EOT"
        if start not in (SOH, STX):
            return None
        size = 128 if start == SOH else 1024
        rest = self.read_exactly(2 + size + 2)
        if len(rest) < 2 + size + 2 or rest[0] + rest[1] != 255:
            return None
        payload = rest[2:2 + size]
        if crc16(payload) != (rest[-2] << 8 | rest[-1]):
            return None
        return rest[0], payload

    def receive_doubling(self):
        """One batch of one file received by a receiver that answers every block with two ACKs
        and the first EOT with NAK: (name, length, data, numbers of the data blocks in order)."""
        self.write(bytes([CRC_REQUEST]))
        header = self.read_block()
        expect(isinstance(header, tuple) and header[0] == 0, f"a header, not {header!r}")
        name, fields = header[1].split(b"\0", 2)[:2]
        length = int(fields.split(b" ")[0])
        self.write(bytes([ACK, ACK, CRC_REQUEST]))
        data, numbers, eots = bytearray(), [], 0
        while True:
            got = self.read_block()
            if got == "EOT":
                eots += 1
                if eots == 1:
                    self.write(bytes([NAK]))
                    continue
                self.write(bytes([ACK, ACK, CRC_REQUEST]))
                break
            expect(got is not None, f"block {len(numbers) + 1} came whole")
            numbers.append(got[0])
            data += got[1]
            self.write(bytes([ACK, ACK]))
        end = self.read_block()
        expect(isinstance(end, tuple) and end[0] == 0 and not end[1].strip(b"\0"),
               f"the empty header, not {end!r}")
        self.write(bytes([ACK, ACK]))
        return name.decode(), length, bytes(data[:length]), numbers

    def cancelled(self, timeout=5):
        """Whether the cancel sequence came (what it has sent so far is read first)."""
        sequence = bytes([CAN] * 10 + [8] * 10)
        deadline = time.monotonic() + timeout
        while sequence not in self.received and time.monotonic() < deadline:
            self.read_byte(deadline - time.monotonic())
        return sequence in self.received


def status_line(tmux):
    return tmux.capture()[STATUS_ROW]


def wait_for_end(tmux, timeout):
    tmux.wait_until(lambda: "END Receive" in tmux.text(), timeout=timeout, what="END Receive")
    return status_line(tmux)


@contextlib.contextmanager
def tmpfs(folder, size):
    """A tmpfs of that size mounted at folder/disk, or Skip when this user cannot mount one."""
    mount_point = os.path.join(folder, "disk")
    os.makedirs(mount_point)
    if os.geteuid() != 0:
        raise Skip("mounting a tmpfs for a full disk needs root")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mount_point],
                             stderr=subprocess.PIPE, text=True)
    if mounted.returncode != 0:
        raise Skip("mount refused a tmpfs here: " + mounted.stderr.strip())
    try:
        yield mount_point
    finally:
        subprocess.run(["umount", "-l", mount_point], check=False)


def start_receive(tmux):
    past_about_screen(tmux)
    tmux.send_keys("C-NPage")
    tmux.wait_for_text("YMODEM Receive")


def case_running_log(program, sender, folder):
    with start_program(program, sender.path, "/$L QUIRNO.LOG", cwd=folder) as tmux:
        start_receive(tmux)
        sent = sender.send_file("QUIRNO.LOG", b"not the log\r\n" * 100)
        expect(not sent and sender.cancelled(), "the sender was cancelled", tmux)
        expect("Failed to open file" in wait_for_end(tmux, 10), "refused", tmux)
        tmux.send_keys("M-x")
        expect(tmux.wait_for_exit() == 0, "exit status", tmux)
    with open(os.path.join(folder, "QUIRNO.LOG"), "rb") as log:
        expect(b"not the log" not in log.read(), "the log was not replaced")


def case_planted_link(program, sender, folder):
    outside = os.path.join(folder, "outside")
    os.makedirs(outside)
    target = os.path.join(outside, "precious.txt")
    with open(target, "wb") as f:
        f.write(b"precious")
    work = os.path.join(folder, "work")
    os.makedirs(work)
    os.link(target, os.path.join(work, "RUN.DAT"))
    data = random.Random(3).randbytes(3000)
    with start_program(program, sender.path, cwd=work) as tmux:
        start_receive(tmux)
        expect(sender.send_file("RUN.DAT", data), "the batch went through", tmux)
        wait_for_end(tmux, 10)
    with open(os.path.join(work, "RUN.DAT"), "rb") as f:
        expect(f.read() == data, "the announced name holds the file sent")
    with open(target, "rb") as f:
        expect(f.read() == b"precious", "the file outside the folder was not written through")
    expect(sorted(os.listdir(work)) == ["RUN.DAT"], f"no temporary left: {os.listdir(work)}")


def case_garbage_flood(program, sender, folder):
    flood = random.Random(5).randbytes(1 << 16)
    with start_program(program, sender.path, cwd=folder) as tmux:
        start_receive(tmux)
        expect(sender.await_byte(CRC_REQUEST), "the first C")
        deadline = time.monotonic() + 90
        while "END Receive" not in tmux.text() and time.monotonic() < deadline:
            with contextlib.suppress(BlockingIOError):
                os.write(sender.master, flood[:4096])
            ready, _, _ = select.select([sender.master], [], [], 0.01)
            if ready:
                sender.received += os.read(sender.master, 4096)
        expect("END Receive" in tmux.text(), "the receive ended while the flood went on", tmux)
        expect(sender.cancelled(), "the cancel sequence went out")


def case_escape_quiet(program, sender, folder):
    with start_program(program, sender.path, cwd=folder) as tmux:
        start_receive(tmux)
        time.sleep(2.3)  # between two of the one-second marks of the wait for the header
        pressed = time.monotonic()
        tmux.send_keys("Escape")
        tmux.wait_until(lambda: "Transfer aborted..." in status_line(tmux), timeout=5,
                        what="the abort")
        took = time.monotonic() - pressed
        expect(took < 1.0, f"Esc took {took:.2f} s", tmux)
        print(f"Esc to 'Transfer aborted...': {took * 1000:.0f} ms")


def case_full_disk_log(program, sender, folder):
    with tmpfs(folder, "1m") as disk:
        stream = random.Random(9).randbytes(3 << 20).replace(b"\x1b", b"E")
        with start_program(program, sender.path, "/$L log.bin", cwd=disk) as tmux:
            past_about_screen(tmux)
            tmux.wait_until(lambda: "F3-LOG" in tmux.capture()[-1], what="logging")
            for offset in range(0, len(stream), 16384):
                sender.write(stream[offset:offset + 16384])
            tmux.wait_for_text("ERROR:  Log file write failed, logging stopped", timeout=30)
            tmux.send_keys("Space")
            tmux.wait_until(lambda: "F3-Log" in tmux.capture()[-1], what="the log field")
            tmux.send_keys("M-x")
            expect(tmux.wait_for_exit() == 0, "exit status", tmux)
        with open(os.path.join(disk, "log.bin"), "rb") as f:
            logged = f.read()
        expect(0 < len(logged) < len(stream), f"{len(logged)} bytes logged")
        expect(stream.startswith(logged), "the log is an exact prefix of the stream")


def case_full_disk_ymodem(program, sender, folder):
    with tmpfs(folder, "1m") as disk:
        data = random.Random(11).randbytes(3 << 20)
        with start_program(program, sender.path, cwd=disk) as tmux:
            start_receive(tmux)
            expect(not sender.send_file("BIG.DAT", data), "the sender was cancelled", tmux)
            expect("Failed to write file" in wait_for_end(tmux, 30), "the message", tmux)
            expect(sender.cancelled(), "the cancel sequence went out")
        with open(os.path.join(disk, "BIG.DAT"), "rb") as f:
            kept = f.read()
        expect(0 < len(kept) <= 1 << 20 and data.startswith(kept),
               f"the part that fitted stays ({len(kept)} bytes)")


def start_send(tmux, names):
    past_about_screen(tmux)
    tmux.send_keys("M-s")
    tmux.wait_for_text("Enter Files to Send")
    tmux.send_text(names)
    tmux.send_keys("Enter")
    tmux.wait_for_text("YMODEM Send")


def case_doubled_acks(program, sender, folder):
    data = random.Random(13).randbytes(20000)
    with open(os.path.join(folder, "twice.bin"), "wb") as f:
        f.write(data)
    with start_program(program, sender.path, cwd=folder) as tmux:
        start_send(tmux, "twice.bin")
        name, length, received, numbers = sender.receive_doubling()
        tmux.wait_until(lambda: "END Send" in tmux.text(), timeout=20, what="END Send")
        last = status_line(tmux)
        expect(name == "twice.bin" and length == len(data), f"header {name} {length}", tmux)
        expect(received == data, "the file arrived whole", tmux)
        expect(numbers == list(range(1, len(numbers) + 1)), f"each block once: {numbers}", tmux)
        expect("End of batch" in last, f"the send completed: {last.strip()}", tmux)
        expect(not sender.cancelled(timeout=0.5), "no cancel sequence", tmux)


def case_sparse_5gib(program, sender, folder):
    length = 5 << 30
    with open(os.path.join(folder, "huge.img"), "wb") as f:
        f.truncate(length)
    with start_program(program, sender.path, cwd=folder) as tmux:
        start_send(tmux, "huge.img")
        sender.write(bytes([CRC_REQUEST]))
        header = sender.read_block()
        expect(isinstance(header, tuple) and header[0] == 0, f"a header, not {header!r}", tmux)
        fields = header[1].split(b"\0")[1].split(b" ")
        expect(int(fields[0]) == length, f"the header's length {fields[0]!r}", tmux)
        sender.write(bytes([ACK, CRC_REQUEST]))
        for number in (1, 2):
            got = sender.read_block()
            expect(isinstance(got, tuple) and got[0] == number, f"block {number}: {got!r}", tmux)
            sender.write(bytes([ACK]))
        expected = "FILE:  huge.img       SIZE:  5242880K   BYTES:      2048"
        tmux.wait_until(lambda: expected in tmux.capture()[LABEL_ROW], timeout=10,
                        what="the window's sizes")
        sender.write(bytes([CAN] * 5))
        tmux.wait_until(lambda: "END Send" in tmux.text(), timeout=20, what="END Send")
        expect("Cancelled by the receiver" in status_line(tmux), "the cancel", tmux)


CASES = cases_defined_in(globals())


@contextlib.contextmanager
def program_with_sender(options, folder):
    sender = Sender()
    try:
        yield copy_program(options.quirno, folder), sender, folder
    finally:
        sender.close()


if __name__ == "__main__":
    sys.exit(run_cases(CASES, "quirno-hostile-e2e-", program_with_sender,
                       case_arguments(CASES, sim=False)))
