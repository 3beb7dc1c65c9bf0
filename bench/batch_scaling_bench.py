"""How the batch functions scale with their threads on the 100 TPC-DS queries:
validate_sql_with_schemas_json (every request with the benchmark's schema),
analyze_queries_json, analyze_project_queries_json, lint_sql_batch_json and
format_sql_batch_json, each one call over all queries with its four
threads. The answers are not decoded here: decoding runs on the caller's
thread whatever the batch does (the peer benchmarks count it). `make bench`
runs it.

The process is pinned to 1, 2 and 4 CPUs in turn (interleaved rounds, as
bench/peer_rounds.py runs them); the figure is the rate on 2 and 4 CPUs
against the rate on one, ratio of medians with the per-round range. On a
loaded machine the wall clock understates the scaling, so two figures that
load moves less come beside it, from the 4-CPU rounds: the share of the
call's CPU time spent on the calling thread, which takes items like the
three threads it starts, so that what it spends above an even quarter is
what does not run on the pool (reading the request, joining the answer,
making the Python string), with the bound that sets on 4 threads; and the
CPU time a query costs against the 1-CPU rounds (above 1.0x, the threads
contend: allocation, a shared lock, caches, or other programs on the same
cores).
"""
import json
import os
import pathlib
import statistics
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))
sys.path.insert(0, str(ROOT / "bench"))

import peer_rounds  # noqa: E402
import vantrel._native as native  # noqa: E402

CORPUS = ROOT / "tests" / "corpus" / "tpcds-spark"
SCHEMA = ROOT / "sql" / "validation" / "tests" / "data" / "tpcds_schema.json"
CPUS = (1, 2, 4)


def calls():
    sqls = [p.read_text(encoding="utf-8") for p in sorted(CORPUS.glob("*.sql"))]
    schema = json.loads(SCHEMA.read_text(encoding="utf-8"))
    references = {t["name"]: {"resourceType": "model", "resourceName": t["name"]} for t in schema["tables"]}
    queries = [{"sql": sql, "dialect": "spark", "schema": schema} for sql in sqls]
    validation = [dict(q, options={"semantic": True, "check_references": True}) for q in queries]
    project = [dict(q, references=references) for q in queries]
    lint = [{"version": 1, "sql": sql, "dialect": "spark"} for sql in sqls]
    return len(sqls), [
        ("validate_sql_with_schemas_json", native.validate_sql_with_schemas_json, json.dumps(validation)),
        ("analyze_queries_json", native.analyze_queries_json, json.dumps({"requests": queries, "workers": 4})),
        ("analyze_project_queries_json", native.analyze_project_queries_json,
         json.dumps({"requests": project, "workers": 4})),
        ("lint_sql_batch_json", native.lint_sql_batch_json, json.dumps(lint)),
        ("format_sql_batch_json", native.format_sql_batch_json, json.dumps(lint)),
    ]


def measure(fn, text, n, cpus, rounds, seconds):
    """Per round and CPU count: the rate, the calling thread's share of the
    CPU time and the CPU time per query."""
    rates = {k: [] for k in cpus}
    caller = {k: [] for k in cpus}
    cpu_per_query = {k: [] for k in cpus}
    for r in range(rounds):
        for k in (cpus if r % 2 == 0 else cpus[::-1]):
            peer_rounds.pin(k)
            fn(text)
            done, own, total = 0, 0.0, 0.0
            start = time.perf_counter()
            while True:
                t0, c0 = time.thread_time(), time.process_time()
                fn(text)
                own += time.thread_time() - t0
                total += time.process_time() - c0
                done += n
                elapsed = time.perf_counter() - start
                if elapsed >= seconds:
                    break
            rates[k].append(done / elapsed)
            caller[k].append(own / total if total else 1.0)
            cpu_per_query[k].append(total / done)
    return rates, caller, cpu_per_query


def main():
    n, batch_calls = calls()
    if n == 0:
        print(f"batch_scaling_bench: no queries under {CORPUS}")
        return 0
    if peer_rounds.pin(max(CPUS)) is None:
        print("batch_scaling_bench: fewer than 4 CPUs (or no CPU affinity) here; skipped")
        return 0
    for name, fn, text in batch_calls:
        before = peer_rounds.load()
        rates, caller, cpu = measure(fn, text, n, CPUS, peer_rounds.ROUNDS, peer_rounds.SECONDS)
        print(peer_rounds.header(f"{name} on {n} TPC-DS queries", None, before,
                                 pinned="pinned to the last 1, 2 and 4 CPUs in turn"))
        print(f"  1 CPU {statistics.median(rates[1]):8.0f} queries/s;  2 CPUs "
              f"{peer_rounds.ratio_text(rates[2], rates[1])};  4 CPUs {peer_rounds.ratio_text(rates[4], rates[1])}")
        share = statistics.median(caller[4])
        # share = serial + (1 - serial) / 4 when the items split evenly.
        serial = max(0.0, (4 * share - 1) / 3)
        print(f"  on 4 CPUs: calling thread {100 * share:.1f}% of the CPU time, {100 * serial:.1f}% off the pool "
              f"(at most {1 / (serial + (1 - serial) / 4):.2f}x on 4 threads); CPU time a query "
              f"{statistics.median(cpu[4]) / statistics.median(cpu[1]):.2f}x that on one")
    return 0


if __name__ == "__main__":
    sys.exit(main())
