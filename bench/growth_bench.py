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
- `varilex analyze` (the developer tool) over a ClickHouse array literal
  nested n deep (ClickHouse's guard allows 4,096 levels): the time and the
  peak memory of the tool's process, which grow with the square of n where
  each level copies the type of the level below.
- validate_sql_with_schema_json with type checks and the guard off over a
  DuckDB list_value call nested n deep, in a process of its own: time and
  peak memory, square where each level copies the list type below it.
- `varilex analyze` over a DuckDB array of a subquery of an array of a
  subquery ... n deep ([(SELECT [(SELECT 1)])]): doubling where each level
  types the queries inside it again.
"""
import json
import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))
sys.path.insert(0, str(ROOT / "tests"))

import vantrel._native as native  # noqa: E402
# The shapes are those of the hostile-input rows.
import test_hostile_inputs as shapes  # noqa: E402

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
    request = json.dumps(shapes.chain_request(n))
    seconds, answer = timed(native.plan_and_render_sql_tests_json, request)
    return seconds, len(json.loads(answer)["artifacts"][0]["sql"])


def and_chain(n):
    where = " and ".join(f"c{i} = {i}" for i in range(n))
    sql = f"select c0 from t where {where}"
    request = json.dumps({"version": 1, "project_dir": "/nonexistent", "dialect": "postgres",
                          "config": {"select": ["VNTR"], "cache": {"enabled": False}},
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
        shapes.linked_levels(project, n)
        request = shapes.custom_request(project, shapes.host_script(pathlib.Path(tmp), ""), [], timeout=600000)
        seconds, _ = timed(native.evaluate_json, json.dumps(request))
    return seconds, None


def subscripts(n):
    sql = "select " + ", ".join(f"v:a[i + {i}]" for i in range(n))
    seconds, _ = timed(native.normalize_dialect_sql, sql, "snowflake")
    return seconds, len(sql)


# The tool the default build makes (tools/varilex), under BUILD_DIR.
TOOL = ROOT / os.environ.get("BUILD_DIR", "build") / "bin" / "varilex"


def nested_arrays(n):
    sql = "SELECT " + "[" * n + "1" + "]" * n
    start = time.perf_counter()
    run = subprocess.run([str(TOOL), "analyze", "--dialect", "clickhouse"], input=sql.encode(), capture_output=True)
    seconds = time.perf_counter() - start
    if run.returncode != 0 or b'"analysis"' not in run.stdout:
        raise SystemExit(f"varilex analyze failed at depth {n}: {run.stderr.decode(errors='replace')[:300]}")
    # The children's peak only grows over the series: each row is at least as
    # large as the one before.
    return seconds, f"{resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024} MB"


def child_run(args, stdin=b""):
    """Runs `args` with `stdin`: its wall time, exit status, standard output
    and standard error."""
    start = time.perf_counter()
    run = subprocess.run(args, input=stdin, capture_output=True)
    return time.perf_counter() - start, run.returncode, run.stdout, run.stderr


# Run in a process of its own, which prints its own peak memory (the
# children's peak of this process is the largest of all so far).
PEAK_PROBE = """
import json, resource, sys
sys.path.insert(0, sys.argv[2])
import vantrel._native as native
depth = int(sys.argv[1])
sql = "SELECT " + "list_value(" * depth + "1" + ")" * depth + " AS x"
guard = dict.fromkeys(["maxParserDepth", "maxInputBytes", "maxTokens", "maxAstNodes", "maxAstDepth",
                       "maxParenthesisDepth", "maxFunctionCallDepth"])
request = {"sql": sql, "dialect": "duckdb", "schema": {"tables": []},
           "options": {"complexityGuard": guard, "checkTypes": True}}
answer = json.loads(native.validate_sql_with_schema_json(json.dumps(request)))
assert answer["valid"], answer
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)
"""


def nested_list_values(n):
    seconds, status, out, err = child_run([sys.executable, "-c", PEAK_PROBE, str(n), str(ROOT)])
    if status != 0:
        raise SystemExit(f"list_value nested {n} deep failed: {err.decode(errors='replace')[-300:]}")
    return seconds, f"{int(out)} MB"


def nested_array_subqueries(n):
    sql = "SELECT " + "[(SELECT " * n + "1" + ")]" * n
    seconds, status, out, err = child_run([str(TOOL), "analyze", "--dialect", "duckdb"], sql.encode())
    if status != 0 or b'"analysis"' not in out:
        raise SystemExit(f"varilex analyze failed at depth {n}: {err.decode(errors='replace')[:300]}")
    return seconds, None


def main():
    series("SQL tests: a line of models (rendered SQL bytes)", [10, 20, 40, 80, 160, 320], sql_test_chain)
    series("evaluate_json: every built-in rule over an AND chain", [2500, 5000, 10000, 20000, 40000, 80000], and_chain)
    series("analyze_column_references_json: SELECT * over n columns", [5000, 10000, 20000, 40000, 80000],
           column_references)
    series("analyze_queries_json: SELECT * over three self-joins of n columns", [2500, 5000, 10000, 20000, 40000],
           star_over_self_joins)
    series("evaluate_json: project walk, two links per level", [6, 9, 12, 15, 18, 21], linked_levels)
    series("normalize_dialect_sql: Snowflake subscripts", [50000, 100000, 200000, 400000, 800000], subscripts)
    if TOOL.exists():
        series("varilex analyze: array literal nested n deep (peak memory)", [500, 1000, 2000, 4000],
               nested_arrays)
    else:
        print(f"varilex analyze: array literal nested n deep: skipped, no {TOOL}")
    series("validate_sql_with_schema_json: DuckDB list_value nested n deep (peak memory)", [500, 1000, 2000, 4000],
           nested_list_values)
    if TOOL.exists():
        series("varilex analyze: DuckDB array of a subquery nested n deep", [10, 20, 40, 80],
               nested_array_subqueries)


if __name__ == "__main__":
    main()
