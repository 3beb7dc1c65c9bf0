"""Validation of the TPC-H and TPC-DS queries against their schemas, beside
DuckDB preparing the same queries against the same schema created in
memory: `make bench` runs it (it installs DuckDB, the peer, from PyPI).

Rounds interleave the two so that both see the same machine load: each round
runs build/bench/validation_bench once (its validation and parse figures, in
statements per second) and then DuckDB's PREPARE over the queries for about
as long. Only the queries DuckDB accepts are timed, on both sides.
"""
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD
CORPUS = ROOT / "tests" / "corpus"
DATA = ROOT / "sql" / "validation" / "tests" / "data"
SETS = [("tpch-spark", "tpch_schema.json", "Tpch"), ("tpcds-spark", "tpcds_schema.json", "Tpcds")]
ROUNDS = 5


def create_schema(con, schema_file):
    for table in json.loads((DATA / schema_file).read_text())["tables"]:
        columns = ", ".join(f'"{c["name"]}" {c["type"]}' for c in table["columns"])
        con.execute(f'CREATE TABLE "{table["name"]}" ({columns})')


def accepted_queries(con, folder):
    out = []
    for path in sorted((CORPUS / folder).glob("*.sql")):
        text = path.read_text().strip().rstrip(";")
        try:
            con.execute(f"PREPARE peer_q AS {text}")
            con.execute("DEALLOCATE peer_q")
            out.append((path, text))
        except Exception:  # noqa: BLE001 - a query DuckDB does not take is left out of both sides
            pass
    return out


def duckdb_rate(con, queries, seconds):
    done, start = 0, time.perf_counter()
    while True:
        for _, text in queries:
            con.execute(f"PREPARE peer_q AS {text}")
            con.execute("DEALLOCATE peer_q")
        done += len(queries)
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return done / elapsed


def ours(bench, name, only_file):
    out = subprocess.run([str(bench), f"--benchmark_filter=BM_(Parse|Validate){name}$", "--benchmark_format=json",
                          "--benchmark_min_time=0.3"], capture_output=True, text=True, check=True,
                         env={**os.environ, "VALIDATION_BENCH_ONLY": str(only_file)})
    rates = {b["name"]: b["items_per_second"] for b in json.loads(out.stdout)["benchmarks"]}
    return rates[f"BM_Validate{name}"], rates[f"BM_Parse{name}"]


def main():
    try:
        import duckdb
    except ImportError:
        print("validation_peer_bench: DuckDB is not installed; `make bench` installs it", file=sys.stderr)
        return 1
    bench = BUILD / "bench" / "validation_bench"
    if not bench.exists():
        print(f"validation_peer_bench: no {bench}; build first", file=sys.stderr)
        return 1
    for folder, schema_file, name in SETS:
        con = duckdb.connect(":memory:")
        create_schema(con, schema_file)
        queries = accepted_queries(con, folder)
        total = len(list((CORPUS / folder).glob("*.sql")))
        if not queries:
            print(f"{folder}: DuckDB accepts none of the {total} queries")
            continue
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as only:
            only.write("\n".join(p.name for p, _ in queries))
        validate, parse, peer = [], [], []
        for _ in range(ROUNDS):
            v, p = ours(bench, name, only.name)
            validate.append(v)
            parse.append(p)
            peer.append(duckdb_rate(con, queries, 0.6))
        os.unlink(only.name)
        v, p, d = statistics.median(validate), statistics.median(parse), statistics.median(peer)
        print(f"{folder}: {len(queries)} of {total} queries (those DuckDB prepares), {ROUNDS} interleaved rounds")
        print(f"  validate {v:10.0f} statements/s   parse {p:10.0f} statements/s   validate/parse time {p / v:5.2f}x")
        print(f"  DuckDB PREPARE {d:10.0f} statements/s   validate is {v / d:5.2f}x DuckDB's rate")
    return 0


if __name__ == "__main__":
    sys.exit(main())
