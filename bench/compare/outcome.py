"""What one measurement of one program gives back."""


class NotReady(Exception):
    """The program did not reach the state a measurement needs (the text says which)."""


class NotBuilt(NotReady):
    """quirno itself is not there yet (no binary): its rows read "not yet measured"."""


class Outcome:
    """values: the figures of this run (one rate, or many latency samples); empty when the run
    failed. note: what the reader must know (log differs, incomplete ...). fault: the program got
    it wrong, as opposed to a feature not built yet (missing)."""

    def __init__(self, values=(), note="", fault=False, missing=False, rss_kib=None):
        self.values = list(values)
        self.note = note
        self.fault = fault
        self.missing = missing
        self.rss_kib = rss_kib


def failed(error):
    """The outcome of a measurement that could not be made."""
    if isinstance(error, NotBuilt):
        return Outcome(note=str(error), missing=True)
    if isinstance(error, NotReady):
        return Outcome(note=str(error), fault=True)
    return Outcome(note=f"benchmark error: {type(error).__name__}: {error}", fault=True)


def first_difference(expected, path):
    """None when the file at path holds exactly expected; otherwise a short description."""
    try:
        with open(path, "rb") as f:
            actual = f.read()
    except OSError:
        return "no file"
    if actual == expected:
        return None
    common = min(len(actual), len(expected))
    chunk = 65536
    offset = 0
    while offset < common and actual[offset:offset + chunk] == expected[offset:offset + chunk]:
        offset += chunk
    while offset < common and actual[offset] == expected[offset]:
        offset += 1
    if offset == len(actual):
        return f"ends early: {len(actual):,} of {len(expected):,} bytes, all correct"
    return f"differs from byte {offset:,} ({len(actual):,} of {len(expected):,} bytes)"


def byte_count(count, total):
    return f"{count:,} of {total:,} bytes"
