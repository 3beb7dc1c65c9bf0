"""plan_and_render_sql_tests_json: a small project of models and its tests in,
the artifacts out. Expected values are whole artifacts or messages, written
from the planning rules; the rendered queries run in DuckDB, where a passing
test counts no differences and a broken model does."""
import json

import pytest

import vantrel._native as native

RAW = "SELECT * FROM (VALUES (1, 50.0, 'EU'), (2, 200.0, 'US')) AS t(id, amount, region)"
MODELS = [
    {"name": "stg_orders", "querySql": 'SELECT id, amount, region FROM __source("raw")'},
    {"name": "totals", "querySql": 'SELECT region, SUM(amount) AS total FROM __ref("stg_orders") GROUP BY region',
     "modelDependencies": ["stg_orders"]},
    {"name": "other", "querySql": 'SELECT id FROM __source("raw")'},
]
EXPECTED_TOTALS = "SELECT 'EU' AS region, 50.0 AS total UNION ALL SELECT 'US', 200.0"


def cte(name, sql):
    return {"name": name, "sqlBody": sql}


def model_test(name="t", authored=(), expected=(), expected_models=(), assertions=(), overrides=None):
    payload = {"kind": "model", "authoredCtes": [cte(*c) for c in authored],
               "expectedCtes": [cte(*c) for c in expected], "expectedModelNames": list(expected_models),
               "assertionCtes": [cte(*c) for c in assertions]}
    if overrides:
        payload["modelQueryOverrides"] = overrides
    return {"name": name, "fileLabel": name + ".sql", "payload": payload}


def plan(tests, models=MODELS, **options):
    request = dict({"models": models, "tests": tests, "sqlAnalysisDialect": "duckdb"}, **options)
    return json.loads(native.plan_and_render_sql_tests_json(json.dumps(request)))


def warning(message, model=None, severity="error"):
    return {"modelName": model, "severity": severity, "message": message}


TOTALS_TEST = model_test(authored=[("__source__raw", RAW)], expected=[("__expected__totals", EXPECTED_TOTALS)],
                         expected_models=["totals"],
                         assertions=[("__assert__positive", 'SELECT * FROM __ref("totals") WHERE total < 0')])


def test_chain_steps_resolved_as_text():
    [artifact] = plan([TOTALS_TEST], sqlAnalysisEnabled=False)["artifacts"]
    assert artifact["modelNames"] == ["stg_orders", "totals"]
    stg, totals = artifact["chain"]
    # stg_orders is compared with nothing and no assertion reads its actual
    # rows: it keeps only its name.
    assert stg == {"modelName": "stg_orders", "resolvedSql": "", "expectedCteSql": None, "expectedLiftedCtes": [],
                   "liftedCtes": [], "comparisonBodySql": None, "expectedColumns": None}
    body = "SELECT region, SUM(amount) AS total FROM __ref__stg_orders GROUP BY region"
    lifted = [["__source__raw", RAW], ["__ref__stg_orders", "SELECT id, amount, region FROM __source__raw"]]
    assert totals == {"modelName": "totals", "resolvedSql": f"WITH __source__raw AS ({RAW}), __ref__stg_orders AS "
                                                            f"(SELECT id, amount, region FROM __source__raw) {body}",
                      "expectedCteSql": EXPECTED_TOTALS, "expectedLiftedCtes": [], "liftedCtes": lifted,
                      "comparisonBodySql": body, "expectedColumns": ["region", "total"]}
    [assertion] = artifact["assertions"]
    assert assertion == {"name": "positive", "resolvedSql": (
        f"WITH __source__raw AS ({RAW}), __ref__stg_orders AS (SELECT id, amount, region FROM __source__raw), "
        f"__ref__totals AS ({body}) SELECT * FROM __ref__totals WHERE total < 0"),
        "liftedCtes": [], "comparisonBodySql": None}
    assert artifact["warnings"] == []


STG_BODY = "SELECT id, amount, region FROM __source__raw"
TOTALS_BODY = "SELECT region, SUM(amount) AS total FROM __ref__stg_orders GROUP BY region"
TOTALS_LIFTED = [["__source__raw", RAW], ["__ref__stg_orders", STG_BODY]]


def with_clause(ctes, body):
    return "WITH " + ", ".join(f"{name} AS ({sql})" for name, sql in ctes) + " " + body


def test_chain_steps_resolved_from_the_syntax_tree():
    [artifact] = plan([TOTALS_TEST])["artifacts"]
    stg, totals = artifact["chain"]
    assert stg == {"modelName": "stg_orders", "resolvedSql": "", "expectedCteSql": None, "expectedLiftedCtes": [],
                   "liftedCtes": [], "comparisonBodySql": None, "expectedColumns": None}
    # A model of the chain is read through a CTE holding its body; the CTEs
    # that body reads stand once beside it, not again inside it.
    assert totals == {"modelName": "totals", "resolvedSql": with_clause(TOTALS_LIFTED, TOTALS_BODY),
                      "expectedCteSql": EXPECTED_TOTALS, "expectedLiftedCtes": [], "liftedCtes": TOTALS_LIFTED,
                      "comparisonBodySql": TOTALS_BODY, "expectedColumns": ["region", "total"]}
    lifted = TOTALS_LIFTED + [["__ref__totals", TOTALS_BODY]]
    body = "SELECT * FROM __ref__totals WHERE total < 0"
    assert artifact["assertions"] == [{"name": "positive", "resolvedSql": with_clause(lifted, body),
                                       "liftedCtes": lifted, "comparisonBodySql": body}]


def test_text_that_does_not_parse_is_resolved_as_text():
    # An unknown dialect is refused rather than read as the generic one.
    with pytest.raises(ValueError) as e:
        plan([TOTALS_TEST], sqlAnalysisDialect="no such dialect")
    assert str(e.value) == ("unsupported Varilex dialect 'no such dialect': Parse error at line 0, column 0: Unknown "
                            "dialect: no such dialect")
    # A model that does not parse stops the syntax-tree road for the models after it.
    models = [dict(MODELS[0], querySql=MODELS[0]["querySql"] + " WHERE ((("), MODELS[1]]
    [artifact] = plan([TOTALS_TEST], models=models)["artifacts"]
    assert artifact["chain"][1]["liftedCtes"][-1] == [
        "__ref__stg_orders", "SELECT id, amount, region FROM __source__raw WHERE ((("]


def duckdb_rows(sql):
    import duckdb  # installed by the setup: these tests must run, not skip
    return [(r[1],) + tuple(r[2:]) for r in duckdb.connect().execute(sql).fetchall()]


def test_duckdb_passing_test_and_broken_model():
    [good] = plan([TOTALS_TEST])["artifacts"]
    assert duckdb_rows(good["sql"]) == [("totals", 2, 2, 0, 0), ("assertion positive", 0, 0, 0, 0)]
    broken = [dict(m, querySql=m["querySql"].replace("SUM(amount)", "-SUM(amount)")) for m in MODELS]
    [bad] = plan([TOTALS_TEST], models=broken)["artifacts"]
    assert duckdb_rows(bad["sql"]) == [("totals", 2, 2, 2, 2), ("assertion positive", 2, 0, 2, 0)]


def test_warnings():
    test = model_test(authored=[("__ref__totals", "SELECT 'X' AS region, 1 AS total"), ("__source__unused", "SELECT 1"),
                                ("__seed__codes", "SELECT 1")],
                      expected=[("__expected__totals", EXPECTED_TOTALS)], expected_models=["totals", "other", "nope"])
    [artifact] = plan([test])["artifacts"]
    assert artifact["modelNames"] == ["other", "stg_orders", "totals"]
    assert artifact["warnings"] == [
        warning("test 't' expects model 'nope' which does not exist"),
        # Both models read raw: reported once, at the first.
        warning("test 't': model 'other' references __source('raw') which has no mock", "other"),
        warning("test 't' mock __ref__totals is unreachable because a downstream model is also in the expected chain",
                severity="warning"),
        warning("test 't' mock __source__unused is unreachable", severity="warning"),
        warning("test 't' mock __seed__codes is unreachable", severity="warning"),
    ]


def test_unmocked_model_reference_and_override():
    test = model_test(expected=[("__expected__totals", EXPECTED_TOTALS)], expected_models=["totals"],
                      overrides={"totals": 'SELECT region, total FROM __ref("elsewhere") -- __ref("x")'})
    [artifact] = plan([test])["artifacts"]
    assert artifact["modelNames"] == ["totals"]
    assert artifact["warnings"] == [warning(
        "test 't': model 'totals' references __ref('elsewhere') which has no mock and is not in the expected chain",
        "totals")]


@pytest.mark.parametrize("expected_sql,columns", [
    ('SELECT 1 AS "Order Id", t.amount, x total FROM t', ['"Order Id"', "amount", "total"]),
    ("SELECT * FROM __empty_fixture()", None),
    ("SELECT a, b AS a FROM t", None),
    ('SELECT "a", a FROM t', None),
    ("SELECT a FROM t UNION ALL SELECT b AS a FROM u", ["a"]),
])
def test_expected_columns_keep_their_quoting(expected_sql, columns):
    test = model_test(authored=[("__source__raw", RAW)], expected=[("__expected__totals", expected_sql)],
                      expected_models=["totals"])
    [artifact] = plan([test], renderSql=False)["artifacts"]
    assert artifact["chain"][1]["expectedColumns"] == columns


def test_helper_ctes_of_expected_sql_and_conflicts():
    test = model_test(authored=[("__source__raw", RAW), ("regions", "SELECT 'EU' AS region")],
                      expected=[("__expected__totals", "SELECT region, 50.0 AS total FROM regions")],
                      expected_models=["totals"])
    [artifact] = plan([test], renderSql=False)["artifacts"]
    assert artifact["chain"][1]["expectedLiftedCtes"] == [["regions", "SELECT 'EU' AS region"]]
    clash = model_test(authored=[("__source__raw", RAW), ("__Actual__x", "SELECT 1 AS region")],
                       expected=[("__expected__totals", "SELECT region, 1 AS total FROM __actual__x")],
                       expected_models=["totals"])
    with pytest.raises(ValueError) as e:
        plan([clash])
    assert str(e.value) == ("compile_input:SQL test 't' defines CTE '__Actual__x', which conflicts with the "
                            "generated CTE")


def test_direct_tests():
    functions = [{"name": "fmt", "udfPrefix": "my.fmt_", "udfSuffix": ""},
                 {"name": "rows", "tableFunctionPrefix": "my.rows", "tableFunctionSuffix": " AS r"}]
    tests = [
        {"name": "t", "fileLabel": "t.sql", "payload": {
            "kind": "direct", "mode": "macro", "actualCte": ["__macro_actual__", "SELECT 1 AS v FROM h"],
            "expectedCte": ["__macro_expected__", "SELECT 1 AS v"], "helperCtes": [["h", "SELECT 2 AS w"]]}},
        {"name": "u", "fileLabel": "u.sql", "payload": {
            "kind": "direct", "mode": "udf", "actualCte": ["a", "SELECT __udf(\"fmt\") (x, (y)) AS v"],
            "expectedCte": ["e", "SELECT 1 AS v"]}},
        {"name": "r", "fileLabel": "r.sql", "payload": {
            "kind": "direct", "mode": "table_fn", "actualCte": ["a", "SELECT * FROM __table_fn(\"rows\")(1)"],
            "expectedCte": ["e", "SELECT 1 AS v"]}},
    ]
    artifacts = plan(tests, functions=functions, renderSql=False)["artifacts"]
    assert [a["modelNames"] for a in artifacts] == [["macro t"], ["udf u"], ["table_fn r"]]
    assert [(a["chain"][0]["resolvedSql"], a["chain"][0]["expectedCteSql"]) for a in artifacts] == [
        ("WITH h AS (SELECT 2 AS w) SELECT 1 AS v FROM h", "WITH h AS (SELECT 2 AS w) SELECT 1 AS v"),
        ("SELECT my.fmt_(x, (y)) AS v", "SELECT 1 AS v"),
        ("SELECT * FROM my.rows(1) AS r", "SELECT 1 AS v"),
    ]
    unclosed = dict(tests[1], payload=dict(tests[1]["payload"], actualCte=["a", 'SELECT __udf("zzz")(a']))
    with pytest.raises(ValueError) as e:
        plan([tests[0], unclosed])
    assert str(e.value) == "compile_input:SQL function call contains an unclosed parenthesis"


def test_switches():
    [no_sql] = plan([TOTALS_TEST], renderSql=False, sqlAnalysisDialect="postgres")["artifacts"]
    assert no_sql["sql"] is None and len(no_sql["chain"]) == 2
    [no_plan] = plan([TOTALS_TEST], includePlan=False)["artifacts"]
    assert no_plan["chain"] == [] and no_plan["assertions"] == [] and no_plan["modelNames"] == ["stg_orders", "totals"]
    assert no_plan["sql"].startswith("WITH ")


def test_rendering_problem_is_a_warning():
    models = [dict(MODELS[0], querySql='WITH RECURSIVE r AS (SELECT 1 AS id) SELECT id FROM r, __source("raw")')]
    test = model_test(authored=[("__source__raw", RAW)], expected=[("__expected__stg_orders", "SELECT 1 AS id")],
                      expected_models=["stg_orders"])
    message = ("test 't' cannot be rendered: the WITH clause of model 'stg_orders' cannot be lifted into the test "
               "query, and T-SQL does not allow a nested WITH; use plain `name AS (...)` CTEs without RECURSIVE or "
               "MATERIALIZED")
    [checked] = plan([test], models=models, renderSql=False, sqlAnalysisDialect="TSQL")["artifacts"]
    assert checked["sql"] is None and checked["warnings"] == [warning(message)]
    [rendered] = plan([test], models=models, sqlAnalysisDialect="tsql")["artifacts"]
    assert rendered["sql"] == "" and rendered["warnings"] == [warning(message)]
    [other] = plan([test], models=models, renderSql=False, sqlAnalysisDialect="postgres")["artifacts"]
    assert other["warnings"] == []


def test_assertion_fallback_refusals():
    test = model_test(authored=[("__source__raw", RAW)], expected_models=["totals"],
                      assertions=[("__assert__a", 'WITH x AS (SELECT 1) SELECT * FROM __ref("totals"), x')])
    with pytest.raises(ValueError) as e:
        plan([test], requiresDerivedTableAliases=True, sqlAnalysisEnabled=False)
    assert str(e.value) == ("planner_input:SQL test assertion fallback cannot safely flatten an assertion beginning "
                            "with WITH")
    assert plan([test])["artifacts"][0]["warnings"] == []


def test_first_failing_test_in_input_order_fails_the_call():
    def failing(name):
        return model_test(name, authored=[("__source__raw", RAW), ("__actual", "SELECT 1")],
                          expected=[("__expected__totals", "SELECT 1 AS total FROM __actual")],
                          expected_models=["totals"])
    for workers in (1, 4):
        with pytest.raises(ValueError) as e:
            plan([TOTALS_TEST, failing("b"), failing("c")], workers=workers)
        assert str(e.value) == "compile_input:SQL test 'b' defines CTE '__actual', which conflicts with the generated CTE"


def test_response_shape_and_order():
    tests = [dict(TOTALS_TEST, name=f"t{i}") for i in range(9)]
    answer = plan(tests, workers=10)
    assert list(answer) == ["artifacts", "planningNs", "renderingNs"]
    assert [a["modelNames"] for a in answer["artifacts"]] == [["stg_orders", "totals"]] * 9
    assert isinstance(answer["planningNs"], int) and isinstance(answer["renderingNs"], int)
    empty = plan([])
    assert empty["artifacts"] == [] and empty["renderingNs"] == 0


READS = [
    ('{"tests": []}', "missing field `models` at line 1 column 13"),
    ('{"models": [], "tests": [], "workers": -1}', "invalid value: integer `-1`, expected usize at line 1 column 41"),
    ('{"models": [], "tests": [], "workers": 1.5}', "invalid type: floating point `1.5`, expected usize at line 1 "
                                                    "column 42"),
    ('{"models": [], "tests": [], "setDifferenceOperator": null}',
     "invalid type: null, expected a string at line 1 column 57"),
    ("[[], []]", "invalid length 2, expected struct PlanBatchRequest with 10 elements at line 1 column 8"),
]


@pytest.mark.parametrize("text,message", READS, ids=[r[0] for r in READS])
def test_request_reader(text, message):
    with pytest.raises(ValueError) as e:
        native.plan_and_render_sql_tests_json(text)
    assert str(e.value) == message


def test_array_form_with_defaults():
    answer = json.loads(native.plan_and_render_sql_tests_json("[[], [], []]"))
    assert answer["artifacts"] == []


def test_set_difference_operator_is_checked_when_rendering():
    [artifact] = plan([TOTALS_TEST], setDifferenceOperator="UNION")["artifacts"]
    assert artifact["sql"] == "" and artifact["warnings"] == [warning(
        "test 't' cannot be rendered: setDifferenceOperator must be EXCEPT, EXCEPT ALL or MINUS, not 'UNION'")]
