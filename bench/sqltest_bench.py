"""SQL unit-test planning from Python: `make bench` runs it.

plan_and_render_sql_tests_json over a generated project of 500 tests (each
test a chain of three models reading mocked sources, with an expected result
and an assertion) with 1 and with 4 workers: tests per second and the
scaling between them.
"""
import json
import pathlib
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

TESTS = 500


def project():
    models, tests = [], []
    for i in range(TESTS):
        models += [
            {"name": f"stg_{i}", "querySql": f'SELECT id, amount, region FROM __source("raw_{i}") WHERE id > 0'},
            {"name": f"int_{i}", "querySql": f'SELECT region, amount * 1.2 AS gross FROM __ref("stg_{i}")',
             "modelDependencies": [f"stg_{i}"]},
            {"name": f"fct_{i}", "querySql": f'WITH g AS (SELECT region, SUM(gross) AS total FROM __ref("int_{i}") '
                                             f'GROUP BY region) SELECT region, total FROM g',
             "modelDependencies": [f"int_{i}"]},
        ]
        payload = {"kind": "model",
                   "authoredCtes": [{"name": f"__source__raw_{i}",
                                     "sqlBody": "SELECT 1 AS id, 10.0 AS amount, 'EU' AS region"}],
                   "expectedCtes": [{"name": f"__expected__fct_{i}", "sqlBody": "SELECT 'EU' AS region, 12.0 AS total"}],
                   "expectedModelNames": [f"fct_{i}"],
                   "assertionCtes": [{"name": "__assert__positive",
                                      "sqlBody": f'SELECT * FROM __ref("fct_{i}") WHERE total < 0'}]}
        tests.append({"name": f"test_{i}", "fileLabel": f"test_{i}.sql", "payload": payload})
    return models, tests


def tests_per_second(request, workers):
    text = json.dumps(dict(request, workers=workers))
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        native.plan_and_render_sql_tests_json(text)
        best = min(best, time.perf_counter() - start)
    return TESTS / best


def main():
    models, tests = project()
    request = {"models": models, "tests": tests, "sqlAnalysisDialect": "duckdb"}
    one = tests_per_second(request, 1)
    four = tests_per_second(request, 4)
    print(f"plan_and_render_sql_tests_json, {TESTS} tests: {one:,.0f} tests/s on 1 worker, "
          f"{four:,.0f} tests/s on 4 workers (scaling {four / one:.2f}x)")


if __name__ == "__main__":
    main()
