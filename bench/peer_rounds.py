"""The rounds every peer benchmark runs: the same work on each side, through
the boundary a user crosses (our module's functions with their JSON answers
decoded in Python; a peer through its Python API where it has one, as a
command only where it has none), pinned to one CPU and interleaved so that
both sides see the same load.

Each round times every side for about `seconds` (whole passes over the
queries; the side that goes first alternates), after one untimed warm-up pass
of each. The figure is the ratio of the median rates with the range of the
per-round ratios, and the load average at the start and the end: on a shared
machine one round's ratio moves by more than a few percent.
"""
import json
import os
import shutil
import statistics
import sys
import time

ROUNDS = int(os.environ.get("PEER_ROUNDS", "7"))
SECONDS = float(os.environ.get("PEER_SECONDS", "0.5"))


_ALL_CPUS = sorted(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else []


def pin(count=1):
    """Pins this process (and the peers it starts) to `count` CPUs: the last
    ones it may run on, away from CPU 0 where interrupts tend to land.
    Returns the CPUs' text ("7", "4-7"), or None where affinity cannot be
    set or there are too few CPUs."""
    if len(_ALL_CPUS) < count:
        return None
    cpus = _ALL_CPUS[-count:]
    try:
        os.sched_setaffinity(0, set(cpus))
    except OSError:
        return None
    return str(cpus[0]) if count == 1 else f"{cpus[0]}-{cpus[-1]}"


def peer_command(name):
    """The peer command `name` from the interpreter's environment (where
    `make bench` installs it) or from PATH; None when there is none."""
    here = os.path.dirname(sys.executable)
    return shutil.which(name, path=here + os.pathsep + os.environ.get("PATH", ""))


def load():
    return os.getloadavg()[0]


def rate(work, items, seconds):
    """Items per second of `work` (one pass over `items` items) run in whole
    passes for at least `seconds`."""
    done, start = 0, time.perf_counter()
    while True:
        work()
        done += items
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return done / elapsed


def interleaved(sides, items, rounds=ROUNDS, seconds=SECONDS):
    """Rates per side and round: `sides` maps a name to a pass over `items`
    items. A warm-up pass of each side comes first, untimed."""
    for work in sides.values():
        work()
    names = list(sides)
    rates = {name: [] for name in names}
    for r in range(rounds):
        order = names if r % 2 == 0 else names[::-1]
        for name in order:
            rates[name].append(rate(sides[name], items, seconds))
    return rates


def ratio_text(ours, peer):
    """'R.RRx (rounds A.AAx to B.BBx)': the ratio of the medians of two lists
    of rates, with the range of the per-round ratios."""
    per_round = [o / p for o, p in zip(ours, peer)]
    return (f"{statistics.median(ours) / statistics.median(peer):6.2f}x "
            f"(rounds {min(per_round):.2f}x to {max(per_round):.2f}x)")


def header(title, cpu, load_before, pinned=None, rounds=ROUNDS):
    if pinned is None:
        pinned = f"pinned to CPU {cpu}" if cpu is not None else "not pinned (no CPU affinity here)"
    return (f"{title}: {rounds} interleaved rounds of {SECONDS:.1f} s a side, {pinned}, "
            f"load average {load_before:.1f} -> {load():.1f} on {os.cpu_count()} CPUs")


def batch_scaling(name, call, requests, items):
    """One batch call of every request (on up to four threads) against one
    call per request (one thread each), interleaved on four pinned CPUs;
    `call` is the module function, its answers decoded."""
    cpus = pin(4)
    before = load()
    batch_all = "[" + ",".join(requests) + "]"
    singles = ["[" + r + "]" for r in requests]
    rates = interleaved({
        "one": lambda: [json.loads(call(r)) for r in singles],
        "four": lambda: json.loads(call(batch_all)),
    }, items)
    print(header(f"{name} scaling", cpus, before))
    print(f"  one call of all requests (4 threads) against one call a request (1 thread) "
          f"{ratio_text(rates['four'], rates['one'])}")
