"""Times the module's functions on sample requests: `make bench` runs it.

Each sample names a module function and the arguments of one call; samples of
functions that the module does not export yet are skipped.
"""
import json
import pathlib
import statistics
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

CORPUS = ROOT / "tests" / "corpus"


def corpus_queries(limit=200):
    out = []
    for path in sorted(CORPUS.glob("*/**/*.sql"))[:limit]:
        out.append(path.read_text())
    return out


def samples():
    queries = corpus_queries()
    one = queries[0] if queries else "SELECT 1"
    return [
        ("lint_sql_json", (json.dumps({"version": 1, "sql": one, "dialect": "postgres"}),)),
        ("format_sql_json", (json.dumps({"version": 1, "sql": one, "dialect": "postgres"}),)),
        ("query_fingerprint", (one, "postgres")),
        ("normalize_dialect_sql", (one, "postgres")),
    ]


def bench(fn, args, min_seconds=0.5):
    times = []
    start = time.perf_counter()
    while time.perf_counter() - start < min_seconds or len(times) < 5:
        t0 = time.perf_counter()
        fn(*args)
        times.append(time.perf_counter() - t0)
    return statistics.median(times), len(times)


def main():
    ran = 0
    for name, args in samples():
        fn = getattr(native, name, None)
        if fn is None:
            continue
        try:
            median, n = bench(fn, args)
        except Exception as exc:  # a sample the function refuses is reported, not fatal
            print(f"{name:40s} refused: {exc}")
            continue
        ran += 1
        print(f"{name:40s} {median * 1e6:10.1f} us/call  ({n} calls)")
    if ran == 0:
        print("module_bench: no sampled function is exported by vantrel._native yet")


if __name__ == "__main__":
    main()
