"""Growth of the inputs a hostile or careless caller can hand in: for each
shape, the input doubles from row to row and the wall time (and, for the SQL
tests, the rendered text) should no more than double with it. A ratio near 4
is square growth; near 2 linear. The project walk adds three levels a row,
eight times the roads to each folder: its time should barely move. `make
bench` runs it; `--quick` takes the smaller half of each series.

- SQL tests: a line of models each reading the one before (rendered bytes).
- evaluate_json, every built-in rule, one model whose WHERE is an AND chain.
- analyze_column_references_json over a table of n columns read by SELECT *.
- analyze_queries_json: SELECT * over three self-joins of an n-column table.
- evaluate_json with a custom rule: the project walk over n levels of
  folders with two links each to the next (2^n roads, n folders).
- normalize_dialect_sql over n Snowflake subscripts with expression indexes.
"""
import json
import os
import pathlib
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

QUICK = "--quick" in sys.argv


def timed(fn, *args):
    start = time.perf_counter()
    answer = fn(*args)
    return time.perf_counter() - start, answer


def series(title, sizes, run):
    print(f"{title}")
    print(f"  {'n':>9}  {'seconds':>9}  {'ratio':>6}  {'size':>12}")
    previous = None
    for n in sizes[: len(sizes) // 2 + 1] if QUICK else sizes:
        seconds, size = run(n)
        ratio = f"{seconds / previous:6.2f}" if previous else "      "
        print(f"  {n:>9}  {seconds:9.3f}  {ratio}  {size if size is not None else '':>12}")
        previous = max(seconds, 1e-6)


def sql_test_chain(n):
    models = [{"name": "m0", "querySql": 'SELECT id, v FROM __source("raw")'}] + [
        {"name": f"m{i}", "querySql": f'SELECT id, v + 1 AS v FROM __ref("m{i - 1}")', "modelDependencies": [f"m{i - 1}"]}
        for i in range(1, n)]
    test = {"name": "t", "fileLabel": "t.sql", "payload": {
        "kind": "model", "authoredCtes": [{"name": "__source__raw", "sqlBody": "SELECT 1 AS id, 2 AS v"}],
        "expectedCtes": [{"name": f"__expected__m{n - 1}", "sqlBody": "SELECT 1 AS id, 2 AS v"}],
        "expectedModelNames": [f"m{n - 1}"]}}
    request = json.dumps({"models": models, "tests": [test], "sqlAnalysisDialect": "duckdb"})
    seconds, answer = timed(native.plan_and_render_sql_tests_json, request)
    return seconds, len(json.loads(answer)["artifacts"][0]["sql"])


def and_chain(n):
    where = " and ".join(f"c{i} = {i}" for i in range(n))
    sql = f"select c0 from t where {where}"
    request = json.dumps({"version": 1, "project_dir": "/nonexistent", "dialect": "postgres",
                          "config": {"select": ["VNTRMODEL", "VNTRGRAPH", "VNTRPROJECT", "VNTRCONTRACT"],
                                     "cache": {"enabled": False}},
                          "models": [{"name": "a", "relative_path": "models/a.sql", "query_sql": sql,
                                      "authored_sql": sql}]})
    seconds, _ = timed(native.evaluate_json, request)
    return seconds, len(sql)


def wide_table(n):
    return {"tables": [{"name": "t", "columns": [{"name": f"c{i}", "type": "int"} for i in range(n)]}]}


def column_references(n):
    request = json.dumps({"sql": "SELECT * FROM t", "schema": wide_table(n), "column": f"c{n - 1}",
                          "target_tables": ["t"]})
    seconds, _ = timed(native.analyze_column_references_json, request)
    return seconds, None


def star_over_self_joins(n):
    sql = "SELECT * FROM t AS a JOIN t AS b ON a.c0 = b.c0 JOIN t AS c ON a.c0 = c.c0 JOIN t AS d ON a.c0 = d.c0"
    request = json.dumps({"requests": [{"sql": sql, "schema": wide_table(n)}], "workers": 1})
    seconds, _ = timed(native.analyze_queries_json, request)
    return seconds, None


def linked_levels(n):
    with tempfile.TemporaryDirectory() as tmp:
        project = pathlib.Path(tmp) / "p"
        level = project
        for depth in range(n):
            nxt = project / f"l{depth}"
            nxt.mkdir(parents=True)
            (nxt / "m.sql").write_text(f"select {depth}\n")
            (level / "a").symlink_to(nxt)
            (level / "b").symlink_to(nxt)
            level = nxt
        host = pathlib.Path(tmp) / "host.sh"
        reply = json.dumps({"protocol": 1, "runtime_version": "1.0", "messages": [], "payload": []})
        host.write_text(f"#!/bin/sh\ncat >/dev/null\nprintf '%s' '{reply}'\n")
        host.chmod(0o755)
        rule = {"code": "XVNTRACME002", "family": "acme", "slug": "x", "message": "m", "remediation": "r",
                "enabled_by_default": True, "implementation_fingerprint": "1", "project_wide": True,
                "project_dependent": False, "test_case_count": 1}
        request = json.dumps({"version": 1, "project_dir": str(project), "dialect": "postgres",
                              "config": {"select": ["XVNTR"], "cache": {"enabled": False}}, "custom_rules": [rule],
                              "custom_host": {"program": str(host), "arguments": [], "timeout_millis": 600000,
                                              "runtime_version": "1.0", "payload": {}}})
        seconds, _ = timed(native.evaluate_json, request)
    return seconds, None


def subscripts(n):
    sql = "select " + ", ".join(f"v:a[i + {i}]" for i in range(n))
    seconds, _ = timed(native.normalize_dialect_sql, sql, "snowflake")
    return seconds, len(sql)


def main():
    series("SQL tests: a line of models (rendered SQL bytes)", [10, 20, 40, 80, 160, 320], sql_test_chain)
    series("evaluate_json: every built-in rule over an AND chain", [2500, 5000, 10000, 20000, 40000, 80000], and_chain)
    series("analyze_column_references_json: SELECT * over n columns", [5000, 10000, 20000, 40000, 80000],
           column_references)
    series("analyze_queries_json: SELECT * over three self-joins of n columns", [2500, 5000, 10000, 20000, 40000],
           star_over_self_joins)
    series("evaluate_json: project walk, two links per level", [6, 9, 12, 15, 18, 21], linked_levels)
    series("normalize_dialect_sql: Snowflake subscripts", [50000, 100000, 200000, 400000, 800000], subscripts)


if __name__ == "__main__":
    main()
