"""The serial line: a pty pair. The program under test holds the slave, as it would a serial device;
the benchmark writes the instrument's bytes into the master and reads what the program sends."""

import os
import queue
import select
import threading
import time
import tty


class Line:
    def __init__(self):
        self.master, self.slave = os.openpty()
        # Raw from the start, so that a plain cat sees the bytes as a terminal in raw mode would.
        # The slave stays open here too: the master then never reads EIO while the program under
        # test starts or restarts.
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.received = queue.Queue()
        self.stopping = threading.Event()
        self.threads = []

    def close(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join(timeout=2)
        os.close(self.master)
        os.close(self.slave)

    def start_reading(self):
        """Takes everything the program sends, each piece stamped with its arrival. Not while a
        YMODEM sender owns the master."""
        self.start_thread(self.read_loop)

    def read_loop(self):
        while not self.stopping.is_set():
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except BlockingIOError:
                continue
            except OSError:  # EIO: no one holds the slave; we do, so only at close
                return
            self.received.put((time.perf_counter(), data))

    def discard_received(self):
        while not self.received.empty():
            self.received.get_nowait()

    def next_received(self, timeout):
        """(arrival time, bytes), or None after timeout seconds."""
        try:
            return self.received.get(timeout=timeout)
        except queue.Empty:
            return None

    def flood(self, data, deadline):
        """Writes data into the line as fast as the program takes it, from a thread, so that the
        caller can watch the log meanwhile. Returns the writer's state: started, finished and
        written (perf_counter times, bytes)."""
        state = FloodState()
        self.start_thread(lambda: self.write_loop(data, deadline, state))
        return state

    def write_loop(self, data, deadline, state):
        view = memoryview(data)
        state.started = time.perf_counter()
        while view and not self.stopping.is_set() and time.monotonic() < deadline:
            _, ready, _ = select.select([], [self.master], [], 0.1)
            if not ready:
                continue
            try:
                count = os.write(self.master, view[:65536])
            except BlockingIOError:
                continue
            view = view[count:]
            state.written += count
        state.finished = time.perf_counter()

    def start_thread(self, target):
        # Non-blocking only once a thread of ours serves the master: a YMODEM sender given the
        # master as its standard input and output needs it blocking.
        os.set_blocking(self.master, False)
        thread = threading.Thread(target=target, daemon=True)
        thread.start()
        self.threads.append(thread)


class FloodState:
    def __init__(self):
        self.started = None
        self.finished = None
        self.written = 0
