"""Analysis SQL normalization from Python: `make bench` runs it.

normalize_analysis_sqls over every query of the benchmark corpus (Snowflake,
so the subscript pass runs too) on 1 and on 4 threads, in statements per
second and the scaling between them; and the per-call overhead of
normalize_dialect_sql on a short query against a plain builtin call.
"""
import pathlib
import sys
import threading
import time
import timeit

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

CORPUS = ROOT / "tests" / "corpus"
SHORT = "select v:a[0] from t"
ROUNDS = 20


def corpus_requests():
    paths = sorted(CORPUS.glob("*/**/*.sql"))
    if not paths:
        raise SystemExit(f"normalize_bench: no benchmark corpus at {CORPUS}")
    return [(p.read_text(), {}) for p in paths]


def statements_per_second(requests, threads):
    """Each thread normalizes the whole list ROUNDS times; the best of 3."""
    best = 0.0
    for _ in range(3):
        barrier = threading.Barrier(threads + 1)

        def work():
            barrier.wait()
            for _ in range(ROUNDS):
                native.normalize_analysis_sqls("snowflake", requests)

        pool = [threading.Thread(target=work) for _ in range(threads)]
        for t in pool:
            t.start()
        barrier.wait()
        start = time.perf_counter()
        for t in pool:
            t.join()
        elapsed = time.perf_counter() - start
        best = max(best, threads * ROUNDS * len(requests) / elapsed)
    return best


def per_call(stmt, number, repeat=7):
    return min(timeit.repeat(stmt, number=number, repeat=repeat)) / number


def main():
    if not hasattr(native, "normalize_analysis_sqls"):
        print("normalize_bench: the module has no normalization functions")
        return
    requests = corpus_requests()
    one = statements_per_second(requests, 1)
    four = statements_per_second(requests, 4)
    print(f"{'normalize_analysis_sqls, 1 thread':40s} {one:10.0f} statements/s ({len(requests)} queries)")
    print(f"{'normalize_analysis_sqls, 4 threads':40s} {four:10.0f} statements/s")
    print(f"{'scaling 4 threads / 1 thread':40s} {four / one:10.2f}")
    call = per_call(lambda: native.normalize_dialect_sql(SHORT, "snowflake"), 200_000)
    baseline = per_call(lambda: len(SHORT), 200_000)
    print(f"{'normalize_dialect_sql (short query)':40s} {call * 1e9:10.0f} ns/call")
    print(f"{'overhead over a plain call':40s} {(call - baseline) * 1e9:10.0f} ns")


if __name__ == "__main__":
    main()
