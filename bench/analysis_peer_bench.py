"""Query analysis of the TPC-H and TPC-DS queries beside the peer
column-lineage library openlineage-sql (PyPI `openlineage-sql`, installed by
`make bench` only) on the same queries: `make bench` runs it.

Rounds interleave the two so that both see the same machine load: each round
runs build/bench/analysis_bench once (analysis, lineage-only and parse
rates, statements per second) and then the peer's parse over the queries for
about as long.
Every query of each set is timed on both sides; the peer's failures on a
query count as work done, as ours would. The rates of both sides move by
several percent between rounds on a shared machine: the lineage-only ratio
of each round is printed as a range beside the ratio of the medians.
"""
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD
CORPUS = ROOT / "tests" / "corpus"
SETS = [("tpch-spark", "Tpch"), ("tpcds-spark", "Tpcds")]
ROUNDS = 5


def peer_rate(parse, queries, seconds):
    done, start = 0, time.perf_counter()
    while True:
        for text in queries:
            try:
                parse([text], dialect="sparksql")
            except Exception:  # noqa: BLE001 - a query the peer refuses still cost it the attempt
                pass
        done += len(queries)
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return done / elapsed


def ours(bench, name):
    out = subprocess.run([str(bench), f"--benchmark_filter=BM_(Parse|Analyse){name}(Projections)?$", "--benchmark_format=json",
                          "--benchmark_min_time=0.3"], capture_output=True, text=True, check=True)
    rates = {b["name"]: b["items_per_second"] for b in json.loads(out.stdout)["benchmarks"]}
    return rates[f"BM_Analyse{name}"], rates[f"BM_Parse{name}"], rates[f"BM_Analyse{name}Projections"]


def main():
    try:
        from openlineage_sql import parse
    except ImportError:
        print("analysis_peer_bench: openlineage-sql is not installed; `make bench` installs it", file=sys.stderr)
        return 1
    bench = BUILD / "bench" / "analysis_bench"
    if not bench.exists():
        print(f"analysis_peer_bench: no {bench}; build first", file=sys.stderr)
        return 1
    for folder, name in SETS:
        queries = [p.read_text().strip().rstrip(";") for p in sorted((CORPUS / folder).glob("*.sql"))]
        analyse, parse_rates, lineage, peer = [], [], [], []
        for _ in range(ROUNDS):
            a, p, l = ours(bench, name)
            analyse.append(a)
            parse_rates.append(p)
            lineage.append(l)
            peer.append(peer_rate(parse, queries, 0.6))
        a, p, o = statistics.median(analyse), statistics.median(parse_rates), statistics.median(peer)
        print(f"{folder}: {len(queries)} queries, {ROUNDS} interleaved rounds")
        print(f"  analyse {a:10.0f} statements/s   parse {p:10.0f} statements/s   analyse/parse time {p / a:5.2f}x")
        print(f"  openlineage-sql {o:10.0f} statements/s   analysis is {a / o:5.2f}x its rate")
        # The peer computes column lineage only: our lineage-only mode (the
        # projections with their upstream columns) is the like-for-like work.
        l = statistics.median(lineage)
        per_round = [ours_rate / peer_rate for ours_rate, peer_rate in zip(lineage, peer)]
        print(f"  lineage only (projections mode) {l:10.0f} statements/s   {l / o:5.2f}x the peer's rate"
              f"   (rounds {min(per_round):.2f}x to {max(per_round):.2f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
