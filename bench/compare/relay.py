"""YMODEM receive on a relayed line, as between two machines: lrzsz's `sb -k` on a pty of its
own, the receiver on another, and ymodem_receive_tool copying bytes between the two masters. Our
receive runs there on a ComPort through the serial service; a receiver that only answers every
block (the tool's --ack-only) is the relayed line's own limit. The figure is sb's own bytes per
second (start-up and the batch's end left out), in MB/s."""

import os
import re
import shutil
import subprocess

from cleanup import Reaper
from outcome import Outcome, first_difference

FILE_NAME = "relay.bin"


class RelayReceiver:
    def __init__(self, name, options):
        self.name = name
        self.options = options


OURS = RelayReceiver("quirno", [])
ACK_ONLY = RelayReceiver("ack-only receiver", ["--ack-only"])


def measure_relay(tool, receiver, data, timeout):
    if shutil.which("sb") is None:
        return Outcome(note="sb not installed", missing=True)
    if not (tool and os.access(tool, os.X_OK)):
        return Outcome(note=f"no ymodem_receive_tool at {tool}", missing=True)
    with Reaper() as reaper:
        folder = reaper.temporary_folder("quirno-bench-relay-")
        source = os.path.join(folder, FILE_NAME)
        with open(source, "wb") as f:
            f.write(data)
        received = os.path.join(folder, "received")
        os.mkdir(received)
        sender_log = os.path.join(folder, "sender.log")
        completed = subprocess.run(
            [tool, "--dir", received, "--sender-log", sender_log, *receiver.options, "--",
             "sb", "-k", source], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            timeout=timeout)
        with open(sender_log, "rb") as f:
            rates = re.findall(rb"BPS:(\d+)", f.read())
        if completed.returncode != 0 or not rates:
            return Outcome(note=f"the transfer failed (exit status {completed.returncode})",
                           fault=receiver is OURS)
        outcome = Outcome([int(rates[-1]) / 1e6])
        if receiver is OURS:
            difference = first_difference(data, os.path.join(received, FILE_NAME))
            outcome.note = "file byte-exact" if difference is None else f"file {difference}"
            outcome.fault = difference is not None
        return outcome
