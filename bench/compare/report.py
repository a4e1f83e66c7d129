"""The table: each measure as median, min and max over the runs, beside its limit from the same
run, with quirno's target and whether it was met. Printed as text, optionally as Markdown."""

import math
import re
import statistics


class Measure:
    """One block of rows. baseline: the row the others are compared with. target: for quirno's
    rows, (text, test of (all figures, baseline median, every program's median)) or None."""

    def __init__(self, title, unit, digits, baseline=None, compare=None, target=None):
        self.title = title
        self.unit = unit
        self.digits = digits
        self.baseline = baseline
        self.compare = compare  # "ratio" or "difference"
        self.target = target
        self.outcomes = {}  # program name -> list of Outcome, in the order first seen

    def add(self, program, outcome):
        self.outcomes.setdefault(program, []).append(outcome)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def summarise_notes(outcomes):
    """One note per kind of result: runs whose notes differ only in their figures are one kind,
    shown by the first of them."""
    kinds = {}
    for outcome in outcomes:
        if outcome.note:
            kind = re.sub(r"[0-9][0-9,.]*", "#", outcome.note)
            first, count, alike = kinds.get(kind, (outcome.note, 0, True))
            kinds[kind] = (first, count + 1, alike and outcome.note == first)
    if len(kinds) == 1:
        first, count, alike = next(iter(kinds.values()))
        if count == len(outcomes):
            return first if alike else f"{first} (run 1; the others alike)"
    return "; ".join(f"{count}x {first}" for first, count, alike in kinds.values())


def number(value, digits):
    return f"{value:.{digits}f}"


def rows_of(measure):
    values = {program: [v for o in outcomes for v in o.values]
              for program, outcomes in measure.outcomes.items()}
    base = values.get(measure.baseline)
    base_median = statistics.median(base) if base else None
    medians = {program: statistics.median(figures) for program, figures in values.items()
               if figures}
    rows = []
    for program, outcomes in measure.outcomes.items():
        figures = values[program]
        notes = summarise_notes(outcomes)
        if not figures:
            missing = all(o.missing for o in outcomes)
            rows.append([measure.title, program, "not yet measured" if missing else "failed",
                         "", "", "", "", "", notes])
            continue
        median = statistics.median(figures)
        if measure.unit == "ms":
            notes = "; ".join(n for n in (f"p90 {percentile(figures, 0.9):.2f} ms", notes) if n)
        versus = ""
        if base_median and program != measure.baseline:
            if measure.compare == "ratio":
                versus = f"{median / base_median:.2f}x {measure.baseline}"
            else:
                versus = f"{median - base_median:+.2f} {measure.unit} vs {measure.baseline}"
        target, verdict = "", ""
        if measure.target and program.startswith("quirno"):
            text, test = measure.target
            target = text
            if measure.baseline is None or base_median:
                verdict = "met" if test(figures, base_median, medians) else "MISSED"
        rows.append([measure.title, program, number(median, measure.digits),
                     number(min(figures), measure.digits), number(max(figures), measure.digits),
                     versus, target, verdict, notes])
    return rows


HEADER = ["measure", "program", "median", "min", "max", "vs limit", "target", "result", "notes"]


def table_rows(measures):
    rows = []
    for measure in measures:
        if measure.outcomes:
            rows.extend(rows_of(measure))
    return rows


def as_text(measures):
    rows = [HEADER] + table_rows(measures)
    widths = [max(len(row[i]) for row in rows) for i in range(len(HEADER) - 1)]
    lines = []
    for row in rows:
        cells = [cell.ljust(width) for cell, width in zip(row, widths)]
        lines.append("  ".join(cells + [row[-1]]).rstrip())
    return "\n".join(lines) + "\n"


def as_markdown(measures, preamble):
    rows = table_rows(measures)
    lines = [preamble, "", "| " + " | ".join(HEADER) + " |",
             "|" + "|".join("---" for _ in HEADER) + "|"]
    for row in rows:
        lines.append("| " + " | ".join(cell.replace("|", "/") for cell in row) + " |")
    return "\n".join(lines) + "\n"
