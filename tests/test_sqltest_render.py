"""render_sql_test_comparisons_json and render_sql_test_difference_sample_json:
requests in, the whole SQL (written from the query templates) or the whole
failure message out (tests/sqltest/render_cases.jsonl, one line a case);
every rendered query must parse in its dialect; and, in DuckDB, a passing test
counts no differences while a broken model does."""
import json
import os
import pathlib
import subprocess

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD
TOOL = BUILD / "bin" / "varilex"

CASES = [json.loads(line) for line in (pathlib.Path(__file__).parent / "sqltest" / "render_cases.jsonl")
         .read_text(encoding="utf-8").splitlines() if line.strip()]


def render(request, **batch):
    return json.loads(native.render_sql_test_comparisons_json(json.dumps(dict(batch, requests=[request]))))


def parses(sql, dialect):
    if not TOOL.exists():
        pytest.fail(f"the developer tool is not built: no {TOOL}")
    out = subprocess.run([str(TOOL), "parse", "--dialect", dialect or "generic"], input=sql, capture_output=True,
                         text=True)
    return out.returncode == 0, out.stderr


@pytest.mark.parametrize("case", CASES, ids=[c["case"] for c in CASES])
def test_comparison_case(case):
    if "error" in case:
        with pytest.raises(ValueError) as e:
            render(case["request"])
        assert str(e.value) == case["error"]
        return
    # A comparison that renders nothing says why.
    expected = {"sql": case["sql"], "warnings": case["warnings"]} if "warnings" in case else {"sql": case["sql"]}
    assert render(case["request"]) == [expected]
    if case["sql"]:
        ok, err = parses(case["sql"], case["dialect"])
        assert ok, err


def test_batch_keeps_request_order_on_any_number_of_threads():
    requests = [c["request"] for c in CASES if "error" not in c]
    expected = [dict({"sql": c["sql"]}, **({"warnings": c["warnings"]} if "warnings" in c else {}))
                for c in CASES if "error" not in c]
    for workers in (0, 1, 4, 1000):
        answer = native.render_sql_test_comparisons_json(json.dumps({"requests": requests, "workers": workers}))
        assert json.loads(answer) == expected


def test_failing_request_fails_the_batch():
    failing = next(c for c in CASES if "error" in c)
    good = next(c for c in CASES if c.get("sql"))
    with pytest.raises(ValueError) as e:
        native.render_sql_test_comparisons_json(json.dumps({"requests": [good["request"], failing["request"]],
                                                            "workers": 1}))
    assert str(e.value) == failing["error"]


STEP = {"modelName": "orders", "resolvedSql": "SELECT id FROM raw", "expectedCteSql": "SELECT 1 AS id"}
SAMPLE_HEAD = "WITH __actual AS (SELECT id FROM raw),\n__expected AS (SELECT 1 AS id)\n"

SAMPLES = [
    ({"direction": "unexpected", "sampleLimit": 20},
     SAMPLE_HEAD + "SELECT * FROM (SELECT * FROM __actual EXCEPT SELECT * FROM __expected) AS __vantrel_difference "
                   "LIMIT 20", "postgres"),
    ({"direction": "unexpected", "sampleLimit": 20, "useTopClause": True},
     SAMPLE_HEAD + "SELECT TOP 20 * FROM (SELECT * FROM __actual EXCEPT SELECT * FROM __expected) AS "
                   "__vantrel_difference", "tsql"),
    ({"direction": {"missing": None}, "sampleLimit": 0},
     SAMPLE_HEAD + "SELECT * FROM (SELECT * FROM __expected EXCEPT SELECT * FROM __actual) AS __vantrel_difference "
                   "LIMIT 0", "postgres"),
    ({"direction": "unexpected", "sampleLimit": 3, "setDifferenceOperator": "minus",
      "step": dict(STEP, expectedColumns=["id", "Line No"])},
     SAMPLE_HEAD + 'SELECT * FROM (SELECT id, "Line No" FROM __actual MINUS SELECT id, "Line No" FROM __expected) '
                   "AS __vantrel_difference LIMIT 3", "snowflake"),
    ({"direction": "unexpected", "sampleLimit": 1,
      "step": dict(STEP, resolvedSql="WITH a AS (SELECT 1 AS id) SELECT id FROM a")},
     "WITH a AS (SELECT 1 AS id),\n__actual AS (SELECT id FROM a),\n__expected AS (SELECT 1 AS id)\n"
     "SELECT * FROM (SELECT * FROM __actual EXCEPT SELECT * FROM __expected) AS __vantrel_difference LIMIT 1",
     "postgres"),
    # No expected rows: nothing to sample, even where rendering would fail,
    # and the answer says so.
    ({"direction": "unexpected", "sampleLimit": 1, "setDifferenceOperator": "UNION",
      "step": {"modelName": "m", "resolvedSql": "WITH RECURSIVE r AS (SELECT 1) SELECT * FROM r"}}, "", "tsql"),
]
NOTHING_TO_SAMPLE = ["nothing is rendered: the step has no expectedCteSql to sample differences against"]


@pytest.mark.parametrize("fields,sql,dialect", SAMPLES, ids=[str(i) for i in range(len(SAMPLES))])
def test_difference_sample(fields, sql, dialect):
    request = dict({"step": STEP, "sqlAnalysisDialect": dialect}, **fields)
    answer = native.render_sql_test_difference_sample_json(json.dumps(request))
    assert json.loads(answer) == ({"sql": sql} if sql else {"sql": sql, "warnings": NOTHING_TO_SAMPLE})
    if sql:
        ok, err = parses(sql, dialect)
        assert ok, err


SAMPLE_FAILURES = [
    ({"step": STEP, "direction": "Missing", "sampleLimit": 1},
     "unknown variant `Missing`, expected `unexpected` or `missing` at line 1 column 129"),
    ({"step": STEP, "direction": "missing"}, "missing field `sampleLimit` at line 1 column 130"),
    ({"step": None, "direction": "missing", "sampleLimit": 1},
     "invalid type: null, expected struct ChainStep at line 1 column 13"),
    ({"step": STEP, "direction": "missing", "sampleLimit": 1, "setDifferenceOperator": "INTERSECT"},
     "setDifferenceOperator must be EXCEPT, EXCEPT ALL or MINUS, not 'INTERSECT'"),
    ({"step": dict(STEP, resolvedSql="WITH a AS (SELECT 1) , a AS (SELECT 2) SELECT 1"), "direction": "missing",
      "sampleLimit": 1, "sqlAnalysisDialect": "mssql"},
     "the WITH clause of model 'orders' cannot be lifted into the test query, and T-SQL does not allow a nested "
     "WITH; use plain `name AS (...)` CTEs without RECURSIVE or MATERIALIZED"),
]


@pytest.mark.parametrize("request_value,message", SAMPLE_FAILURES, ids=[m[:40] for _, m in SAMPLE_FAILURES])
def test_difference_sample_failure(request_value, message):
    with pytest.raises(ValueError) as e:
        native.render_sql_test_difference_sample_json(json.dumps(request_value))
    assert str(e.value) == message


def test_difference_sample_array_form_defaults():
    step = [STEP["modelName"], STEP["resolvedSql"], STEP["expectedCteSql"]]
    six = json.loads(native.render_sql_test_difference_sample_json(json.dumps(
        [step, True, "EXCEPT", "postgres", "missing", 2])))
    assert six["sql"].endswith("FROM __actual) AS __vantrel_difference LIMIT 2")
    with pytest.raises(ValueError) as e:
        native.render_sql_test_difference_sample_json(json.dumps([step, True, "EXCEPT", "postgres"]))
    assert str(e.value).startswith("invalid length 4, expected struct DifferenceSampleRequest with 7 elements")


READS = [
    ('{"requests":[]}', "[]"),
    ("[[]]", "[]"),
    ('{"requests":[{}]}', '[{"sql":"","warnings":["nothing is rendered: no chain step has expected rows and there is '
                          'no assertion, so the comparison cannot fail"]}]'),
    ("{}", "missing field `requests` at line 1 column 2"),
    ("[]", "invalid length 0, expected struct RenderBatchRequest with 2 elements at line 1 column 2"),
    ('{"requests":[],"workers":1,"workers":2}', "duplicate field `workers` at line 1 column 36"),
    ('{"requests":[{"probeStepIndex":-1}]}', "invalid value: integer `-1`, expected usize at line 1 column 33"),
    ('{"requests":[{"setDifferenceOperator":null}]}', "invalid type: null, expected a string at line 1 column 42"),
    ('{"requests":[{"chain":[{"modelName":"m"}]}]}', "missing field `resolvedSql` at line 1 column 40"),
    ('{"requests":[{"chain":[{}]}]}', "missing field `modelName` at line 1 column 25"),
    ('{"requests":[{"chain":[{"modelName":"m","resolvedSql":"x","liftedCtes":[["c"]]}]}]}',
     "invalid length 1, expected a tuple of size 2 at line 1 column 77"),
    ('{"requests":[{"chain":[{"modelName":"m","resolvedSql":"x","liftedCtes":[["c","x","y"]]}]}]}',
     "trailing characters at line 1 column 81"),
    ('{"requests":[{"chain":[{"modelName":"m","resolvedSql":"x","liftedCtes":{}}]}]}',
     "invalid type: map, expected a sequence at line 1 column 71"),
    ('{"requests":[{"chain":[{"modelName":"m","resolvedSql":"x","liftedCtes":["c"]}]}]}',
     'invalid type: string "c", expected a tuple of size 2 at line 1 column 75'),
]


@pytest.mark.parametrize("text,answer", READS, ids=[r[0] for r in READS])
def test_request_reader(text, answer):
    if answer.startswith("["):
        assert native.render_sql_test_comparisons_json(text) == answer
    else:
        with pytest.raises(ValueError) as e:
            native.render_sql_test_comparisons_json(text)
        assert str(e.value) == answer


# --- End to end in DuckDB ------------------------------------------------------

ORDERS = "SELECT * FROM (VALUES (1, 50.0, 'EU'), (2, 200.0, 'US'), (3, 10.0, NULL)) AS t(id, amount, region)"
TOTALS = "SELECT region, SUM(amount) AS total FROM {src} GROUP BY region"
EXPECTED_TOTALS = "SELECT 'EU' AS region, 50.0 AS total UNION ALL SELECT 'US', 200.0 UNION ALL SELECT NULL, 10.0"


def duckdb_counts(request):
    import duckdb  # installed by the setup: these tests must run, not skip
    [answer] = render(request)
    ok, err = parses(answer["sql"], "duckdb")
    assert ok, err
    rows = duckdb.connect().execute(answer["sql"]).fetchall()
    return [(row[1], row[2:]) for row in rows]


def chain(totals_sql):
    """The chain as planning leaves it: the mocked upstream model lifted as a
    CTE of its own, the model under test reading it."""
    return [{"modelName": "order totals", "resolvedSql": totals_sql.format(src="__ref__stg_orders"),
             "liftedCtes": [["__ref__stg_orders", ORDERS]], "expectedCteSql": EXPECTED_TOTALS,
             "expectedColumns": ["region", "total"]}]


ASSERTION = {"name": "no negative totals", "resolvedSql": "SELECT * FROM __actual__order_totals WHERE total < 0"}


def test_duckdb_passing_test_counts_no_differences():
    counts = duckdb_counts({"chain": chain(TOTALS), "assertions": [ASSERTION], "sqlAnalysisDialect": "duckdb"})
    assert counts == [("order totals", (3, 3, 0, 0)), ("assertion no negative totals", (0, 0, 0, 0))]


def test_duckdb_broken_model_counts_its_differences():
    broken = "SELECT region, SUM(amount) * -1 AS total FROM {src} GROUP BY region"
    counts = duckdb_counts({"chain": chain(broken), "assertions": [ASSERTION], "sqlAnalysisDialect": "duckdb"})
    assert counts == [("order totals", (3, 3, 3, 3)), ("assertion no negative totals", (3, 0, 3, 0))]


def test_duckdb_model_with_its_own_with_clause_and_a_quoted_column():
    model = ('WITH eu AS (SELECT id, amount FROM __ref__stg_orders WHERE region = \'EU\') '
             'SELECT id AS "Order Id", amount FROM eu;')
    request = {"chain": [{"modelName": "eu", "resolvedSql": model, "liftedCtes": [["__ref__stg_orders", ORDERS]],
                          "expectedCteSql": 'SELECT 1 AS "Order Id", 50.0 AS amount',
                          "expectedColumns": ['"Order Id"', "amount"]}], "sqlAnalysisDialect": "duckdb"}
    assert duckdb_counts(request) == [("eu", (1, 1, 0, 0))]


def test_duckdb_difference_sample_returns_the_differing_rows():
    import duckdb  # installed by the setup: these tests must run, not skip
    broken = "SELECT region, SUM(amount) + 1 AS total FROM (" + ORDERS + ") GROUP BY region"
    step = {"modelName": "order totals", "resolvedSql": broken, "expectedCteSql": EXPECTED_TOTALS,
            "expectedColumns": ["region", "total"]}
    sample = json.loads(native.render_sql_test_difference_sample_json(json.dumps(
        {"step": step, "direction": "missing", "sampleLimit": 2, "sqlAnalysisDialect": "duckdb"})))["sql"]
    rows = duckdb.connect().execute(sample).fetchall()
    assert len(rows) == 2 and set(rows) <= {("EU", 50.0), ("US", 200.0), (None, 10.0)}
