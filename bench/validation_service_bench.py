"""Validation service throughput on the TPC-H and TPC-DS queries against the
published schemas of the two benchmarks: validate_sql_with_schemas_json with
one request per call (its pool then has one thread) and with all requests in
one call (four threads), in statements per second; the scaling ratio; and
the ratio to the library validation alone (bench/validation_bench.cpp, same
queries, same switches), which is the service's overhead: reading the
request and the schema, the extra checks and the JSON answer. `make bench`
runs it.
"""
import json
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

from lint_bench import best_of  # noqa: E402

CORPUS = ROOT / "tests" / "corpus"
DATA = ROOT / "sql" / "validation" / "tests" / "data"
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
WORKLOADS = [("TPC-H", "tpch-spark", "tpch_schema.json", "Tpch"), ("TPC-DS", "tpcds-spark", "tpcds_schema.json", "Tpcds")]
OPTIONS = {"semantic": True, "check_references": True}


def library_rates():
    """Statements per second of the library validation alone, by workload."""
    exe = BUILD / "bench" / "validation_bench"
    if not exe.exists():
        return {}
    out = subprocess.run([str(exe), "--benchmark_filter=Validate", "--benchmark_format=json",
                          "--benchmark_min_time=0.5"], capture_output=True, text=True)
    if out.returncode != 0:
        return {}
    return {b["name"].removeprefix("BM_Validate"): b["items_per_second"] for b in json.loads(out.stdout)["benchmarks"]}


def requests(folder, schema_file):
    schema = json.loads((DATA / schema_file).read_text(encoding="utf-8"))
    texts = [p.read_text(encoding="utf-8") for p in sorted((CORPUS / folder).glob("*.sql"))]
    return [json.dumps({"sql": sql, "dialect": "spark", "schema": schema, "options": OPTIONS}) for sql in texts]


def main():
    library = library_rates()
    for label, folder, schema_file, key in WORKLOADS:
        items = requests(folder, schema_file)
        if not items:
            print(f"{label}: no queries under {CORPUS / folder}")
            continue
        one_by_one = ["[" + r + "]" for r in items]
        batch = "[" + ",".join(items) + "]"
        # One statement per query file.
        single = best_of(lambda: [native.validate_sql_with_schemas_json(r) for r in one_by_one])
        pooled = best_of(lambda: native.validate_sql_with_schemas_json(batch))
        rate1, rate4 = len(items) / single, len(items) / pooled
        line = (f"{label}: {len(items)} statements; 1 thread {rate1:,.0f}/s, 4 threads {rate4:,.0f}/s, "
                f"scaling {rate4 / rate1:.2f}x")
        if key in library:
            line += f"; library alone {library[key]:,.0f}/s, service at {rate1 / library[key]:.2f} of it"
        print(line)


if __name__ == "__main__":
    main()
