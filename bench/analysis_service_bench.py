"""Analysis service throughput on the TPC-DS queries taken as a project with
the benchmark's published schema: analyze_queries_json,
analyze_project_queries_json and analyze_project_queries_compact_json (one
template and one projection per query, every table a referenced model), each
with `workers` 1 and 4, in queries per second, and the scaling ratio. The
machine's load average is printed beside the figures: the ratio only means
something on a quiet machine. `make bench` runs it.
"""
import json
import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

from lint_bench import best_of  # noqa: E402

CORPUS = ROOT / "tests" / "corpus" / "tpcds-spark"
SCHEMA = ROOT / "sql" / "validation" / "tests" / "data" / "tpcds_schema.json"


def main():
    sqls = [p.read_text(encoding="utf-8") for p in sorted(CORPUS.glob("*.sql"))]
    if not sqls or not SCHEMA.exists():
        print(f"analysis service: no queries under {CORPUS} or no schema {SCHEMA}")
        return
    schema = json.loads(SCHEMA.read_text(encoding="utf-8"))
    references = {t["name"]: {"resourceType": "model", "resourceName": t["name"]} for t in schema["tables"]}
    queries = [{"sql": sql, "dialect": "spark", "schema": schema} for sql in sqls]
    project = [dict(q, references=references) for q in queries]
    compact = {"queries": queries, "templates": [{"queryIndex": i, "references": references} for i in range(len(sqls))],
               "projections": [{"templateIndex": i, "resourceNames": {"model": f"q{i}"}} for i in range(len(sqls))]}
    calls = [
        ("analyze_queries_json", native.analyze_queries_json, lambda w: {"requests": queries, "workers": w}),
        ("analyze_project_queries_json", native.analyze_project_queries_json,
         lambda w: {"requests": project, "workers": w}),
        ("analyze_project_queries_compact_json", native.analyze_project_queries_compact_json,
         lambda w: dict(compact, workers=w)),
    ]
    print(f"analysis service on {len(sqls)} TPC-DS queries; load average {os.getloadavg()[0]:.1f} "
          f"on {os.cpu_count()} cores")
    for name, fn, request in calls:
        texts = {w: json.dumps(request(w)) for w in (1, 4)}
        answers = {w: fn(texts[w]) for w in (1, 4)}
        assert answers[1] == answers[4], name
        rate = {w: len(sqls) / best_of(lambda: fn(texts[w])) for w in (1, 4)}
        print(f"  {name}: 1 thread {rate[1]:,.0f} queries/s, 4 threads {rate[4]:,.0f} queries/s, "
              f"scaling {rate[4] / rate[1]:.2f}x")


if __name__ == "__main__":
    main()
