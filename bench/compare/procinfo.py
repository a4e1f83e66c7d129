"""What /proc says about the programs under test: their processes, CPU time, memory and files."""

import os


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (the state is [0]); None when gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def process_start(pid):
    """The start time of a live, non-zombie pid (None otherwise): with the pid it names one
    process, so a pid the system has handed to someone else since is never signalled."""
    fields = stat_fields(pid)
    return None if fields is None or fields[0] == "Z" else int(fields[19])


def process_tree(pid):
    """pid and all its descendants alive now (a terminal may run helpers of its own)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = stat_fields(entry)
            if fields is not None:
                children.setdefault(int(fields[1]), []).append(int(entry))
    tree, pending = [], [pid]
    while pending:
        current = pending.pop()
        tree.append(current)
        pending.extend(children.get(current, []))
    return tree


def task_runtime(pid, task):
    """Seconds on a CPU of one thread, from the scheduler's nanosecond-exact sum where the kernel
    has it; the tick counts of /proc/PID/stat are 10 ms coarse, too coarse for an idle program."""
    try:
        with open(f"/proc/{pid}/task/{task}/sched") as f:
            for line in f:
                if line.startswith("se.sum_exec_runtime"):
                    return float(line.split(":")[1]) / 1000.0
    except OSError:
        pass
    fields = stat_fields(f"{pid}/task/{task}")
    if fields is None:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """CPU time used so far by pid, its threads and its descendants."""
    total = 0.0
    for member in process_tree(pid):
        try:
            tasks = os.listdir(f"/proc/{member}/task")
        except OSError:
            continue
        total += sum(task_runtime(member, task) for task in tasks)
    return total


def voluntary_switches(pid):
    """How often pid, its threads and its descendants have gone to sleep so far: each is one
    wake-up later."""
    total = 0
    for member in process_tree(pid):
        try:
            tasks = os.listdir(f"/proc/{member}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{member}/task/{task}/status") as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            total += int(line.split()[1])
            except OSError:
                pass
    return total


def peak_rss_kib(pid):
    """VmHWM, the peak resident set, in KiB; None when the process is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def holds_file(pid, path):
    """True when pid or one of its descendants has path open."""
    target = os.path.realpath(path)
    for member in process_tree(pid):
        try:
            descriptors = os.listdir(f"/proc/{member}/fd")
        except OSError:
            continue
        for descriptor in descriptors:
            try:
                if os.readlink(f"/proc/{member}/fd/{descriptor}") == target:
                    return True
            except OSError:
                pass
    return False
