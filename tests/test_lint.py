"""The SQL linter through lint_sql_json and lint_sql_batch_json.

Rule cases are data (tests/lint/rule_cases.jsonl, one JSON object a line):
the SQL, the selected rules and every expected finding as [code, start, end,
fix or reason], where a fix is [start, end, replacement], a reason is the
exact text, and null stands for the rule's own reason in the catalogue.
Messages and remediations come from the catalogue description the build
reads; a few are also checked word for word below.
"""
import json
import pathlib
import threading
import tomllib

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = [json.loads(line) for line in (ROOT / "tests/lint/rule_cases.jsonl").read_text(encoding="utf-8").splitlines()
         if line.strip()]
with open(ROOT / "native/services/lint/rule_catalogue.toml", "rb") as f:
    CATALOGUE = {rule["code"]: rule for rule in tomllib.load(f)["rule"]}


def request(sql, rules=None, dialect="", **extra):
    req = {"version": 1, "sql": sql, "dialect": dialect}
    if rules is not None:
        req["enabled_rules"] = rules
    req.update(extra)
    return req


def lint(sql, rules=None, dialect="", **extra):
    return json.loads(native.lint_sql_json(json.dumps(request(sql, rules, dialect, **extra))))


# Findings whose message or remediation is not the catalogue's name one of
# these text sets as a fifth value.
TEXTS = {
    "cte_group_by": {"remediation": "Drop the column from the CTE output but keep it in GROUP BY; the grouping grain "
                                    "stays the same."},
    "cte_distinct": {"remediation": "This CTE uses SELECT DISTINCT, so the column still decides which rows are kept. "
                                    "Make the deduplication independent of the column, or restructure the CTE so it "
                                    "outputs only what later steps read."},
    "cte_group_by_all": {"remediation": "This CTE uses GROUP BY ALL, so the column is part of the grouping grain. List "
                                        "the grouping columns explicitly and keep this one in GROUP BY, then drop it "
                                        "from the output."},
    "ranking_unique": {
        "message": "Ranking window order is not proven unique within its partition",
        "remediation": "PARTITION BY and ORDER BY must together cover a declared key of the ranked rows. End the ORDER "
                       "BY with a unique tie-breaker column, or declare the key upstream. A key qualifies when it is a "
                       "`unique` column audit on a column that is also non-null (a `not_null` audit or `nullable "
                       "false`), or the `unique_key` of an incremental `merge` model or of a `delete_insert` model "
                       "without a cursor; snapshot, append, microbatch and cursor-ranged `unique_key`s do not prove one "
                       "row per key. If the rows have no unique column, build one in the upstream model from the "
                       "columns that identify a row (for example `HASH(source_partition, source_offset, line_index) AS "
                       "row_key`), declare it with a `unique` audit, and order by it last.",
        "reason": "Declaring a key or adding a tie-breaker requires author intent"},
}


def expected_diagnostic(code, start, end, outcome, texts=None):
    rule = dict(CATALOGUE[code], **TEXTS[texts]) if isinstance(texts, str) else CATALOGUE[code]
    d = {"code": code, "message": rule["message"], "remediation": rule["remediation"], "start": start, "end": end}
    if code == "VNTRSQL044":
        d["remediation"] = long_literal_remediation(**texts)
    if isinstance(outcome, list):
        d["fix"] = {"start": outcome[0], "end": outcome[1], "replacement": outcome[2]}
    else:
        d["fix_unavailable_reason"] = rule["reason"] if outcome is None else outcome
    return d


# Request fields a case may set besides the SQL, the rules and the dialect.
REQUEST_FIELDS = ("max_literal_length", "max_ranking_order_by", "allows_ceremonial_select", "allows_dynamic_output_star",
                  "dependency_identifiers", "external_identifiers", "externally_referenced_ctes", "relation_keys")


def case_request(case):
    extra = {k: v for k, v in case.items() if k in REQUEST_FIELDS}
    return request(case["sql"], case.get("rules"), case.get("dialect", ""), **extra)


BUILT_REMEDIATIONS = ("VNTRSQL043",)

# The remediation of a literal over max_literal_length: how to move the value
# to a constant, then how to raise the threshold to the literal's length.
LONG_LITERAL_ADVICE = (
    "Define the value once as a constant and reference it with `@const`, in the narrowest scope that covers every "
    "use. (1) Only this model: add `constants (_status_pattern '<value>')` to its `MODEL (...)` header and write "
    "`@const(\"_status_pattern\")`. (2) Other files use the same value: declare `CONSTANT (name status_pattern, value "
    "'<value>');` in `_vantrel/_constants/` of the nearest folder that contains every use when they all sit directly "
    "in that folder, or in its `_vantrel/constants/` to include subfolders, and write `@const(\"status_pattern\")`. "
    "(3) Use top-level `constants/` only when the value is needed project-wide. Otherwise shorten the literal.")


def long_literal_remediation(length, limit):
    indent = " " * 12
    return (f"{LONG_LITERAL_ADVICE} To allow literals of {length} characters (the current value is {limit}), set "
            f"this in vantrel_project.toml:\n{indent}[rules.thresholds]\n{indent}max_literal_length = {length}")


def apply_fixes(sql, fixes):
    # Fixes never overlap; apply from the back so earlier positions hold.
    for fix in sorted(fixes, key=lambda f: f["start"], reverse=True):
        sql = sql[:fix["start"]] + fix["replacement"] + sql[fix["end"]:]
    return sql


@pytest.mark.parametrize("case", CASES, ids=[c["why"] for c in CASES])
def test_rule_case(case):
    got = json.loads(native.lint_sql_json(json.dumps(case_request(case))))
    diagnostics = got["diagnostics"]
    want = [expected_diagnostic(*e) for e in case["expect"]]
    # Ranking windows get a remediation written for the finding: it starts
    # with the catalogue's (its exact text is tested below).
    for d in diagnostics + want:
        if d["code"] in BUILT_REMEDIATIONS:
            assert d.pop("remediation").startswith(CATALOGUE[d["code"]]["remediation"])
    assert got == {"version": 1, "diagnostics": want}


@pytest.mark.parametrize("case", [c for c in CASES if any(isinstance(e[3], list) for e in c["expect"])],
                         ids=lambda c: c["why"])
def test_applied_fixes_parse_and_clear_the_rule(case):
    diagnostics = json.loads(native.lint_sql_json(json.dumps(case_request(case))))["diagnostics"]
    fixes = [d["fix"] for d in diagnostics if "fix" in d]
    ends = sorted((f["start"], f["end"]) for f in fixes)
    assert all(a[1] <= b[0] for a, b in zip(ends, ends[1:])), "fixes overlap"
    fixed = apply_fixes(case["sql"], fixes)
    again = json.loads(native.lint_sql_json(json.dumps(dict(case_request(case), sql=fixed))))["diagnostics"]
    # What had a fix is gone; what had none may remain (and may now be fixable).
    assert len(again) == len(diagnostics) - len(fixes), fixed


def test_each_fix_stands_alone():
    # Applying any one offered fix of unreachable CTEs alone leaves SQL that
    # parses and reads no removed CTE.
    sql = "WITH a AS (SELECT 1), b AS (SELECT * FROM a), c AS (SELECT * FROM b), d AS (SELECT 2) SELECT * FROM d"
    diagnostics = lint(sql, ["VNTRSQL005"])["diagnostics"]
    assert [d["start"] for d in diagnostics] == [5, 22, 46]
    assert ["fix" in d for d in diagnostics] == [False, False, True]
    for d in diagnostics:
        if "fix" in d:
            fixed = apply_fixes(sql, [d["fix"]])
            assert fixed == "WITH a AS (SELECT 1), b AS (SELECT * FROM a), d AS (SELECT 2) SELECT * FROM d"
            lint(fixed, [])


def test_catalogue_texts():
    assert len(CATALOGUE) == 44
    assert list(CATALOGUE) == [f"VNTRSQL{n:03d}" for n in range(1, 45)]
    assert CATALOGUE["VNTRSQL041"]["remediation"] == (
        "Name the last top-level CTE final and rename any other final CTE; VNTRSQL035 checks the terminal SELECT.")
    assert CATALOGUE["VNTRSQL044"]["remediation"] == (
        "Define the value once as a constant and reference it with `@const`, or shorten it.")
    d = lint("SELECT a FROM t WHERE a = NULL", ["VNTRSQL001"])["diagnostics"][0]
    assert d["message"] == "Comparison with NULL is never true"
    assert d["remediation"] == "Use IS NULL or IS NOT NULL when testing for NULL."


def test_ranking_window_remediation_names_the_threshold():
    d = lint("SELECT ROW_NUMBER() OVER (ORDER BY a, b, c) AS r FROM t", ["VNTRSQL043"],
             max_ranking_order_by=2)["diagnostics"][0]
    assert d["remediation"] == (
        "Order by the one or two columns that decide which row wins, then a unique row key as the final "
        "tie-breaker. If the rows have no unique column, build one in the upstream model from the columns that "
        "identify a row (for example `HASH(source_partition, source_offset, line_index) AS row_key`) and declare "
        "it with a `unique` audit, so VNTRSQL018 can prove the order is deterministic. If the order genuinely needs "
        "more keys, raise `max_ranking_order_by` for the project. To allow 3 sort keys (the current value is 2), "
        "set this in vantrel_project.toml:\n            [rules.thresholds]\n            max_ranking_order_by = 3")


def test_response_text_is_compact():
    text = native.lint_sql_json(json.dumps(request("SELECT a FROM t LIMIT 1")))
    assert text == ('{"version":1,"diagnostics":[{"code":"VNTRSQL004","message":"Row selection is nondeterministic",'
                    '"remediation":"Add ORDER BY with a deterministic tie-breaker before LIMIT or OFFSET.",'
                    '"start":16,"end":21,"fix_unavailable_reason":'
                    '"deterministic ordering columns and tie-breakers require user intent"}]}')


def test_positions_count_characters():
    # é is two bytes and one character.
    got = lint("SELECT 'é' AS x FROM t WHERE x = NULL", ["VNTRSQL001"])["diagnostics"]
    assert [(d["start"], d["end"], d["fix"]) for d in got] == [(31, 32, {"start": 31, "end": 32, "replacement": "IS"})]


FIELDS = ("`version`, `sql`, `dialect`, `enabled_rules`, `ignored_rules`, `external_identifiers`, "
          "`dependency_identifiers`, `externally_referenced_ctes`, `allows_ceremonial_select`, "
          "`allows_dynamic_output_star`, `allows_empty_fixture_star`, `max_literal_length`, "
          "`max_ranking_order_by`, `relation_keys`")

ERRORS = [
    ('{"version":1,"sql":"x"}', "missing field `dialect` at line 1 column 23"),
    ('{"version":1}', "missing field `sql` at line 1 column 13"),
    ('{"version":1,"sql":"","dialect":"","bogus":1}', f"unknown field `bogus`, expected one of {FIELDS} at line 1 column 42"),
    ('{"version":1,"version":1,"sql":"","dialect":""}', "duplicate field `version` at line 1 column 22"),
    ('{"version":1,"sql":"","dialect":"","ignored_rules":null}',
     "invalid type: null, expected a sequence at line 1 column 55"),
    ('{"version":1,"sql":"","dialect":"","max_literal_length":-1}',
     "invalid value: integer `-1`, expected u64 at line 1 column 58"),
    ('{"version":4294967296,"sql":"","dialect":""}',
     "invalid value: integer `4294967296`, expected u32 at line 1 column 21"),
    ('[1,"x"]', "invalid length 2, expected struct LintRequest with 14 elements at line 1 column 7"),
    # One value past the fourteen fields: the array's whole length, at its end.
    ('[1,"","",null,[],[],[],[],false,false,false,null,null,{},"extra"]',
     "invalid length 15, expected fewer elements in array at line 1 column 65"),
    ('"x"', 'invalid type: string "x", expected struct LintRequest at line 1 column 3'),
    ('{"version":1,"sql":"","dialect":""} x', "trailing characters at line 1 column 37"),
    ('{"version":2,"sql":"","dialect":"","enabled_rules":["nope"]}', "unsupported native lint request version 2; expected 1"),
    ('{"version":1,"sql":"","dialect":"","enabled_rules":["nope"]}', "unknown native lint rule 'nope'"),
    ('{"version":1,"sql":"","dialect":"","enabled_rules":["vntrsql001"]}', "unknown native lint rule 'vntrsql001'"),
    ('{"version":1,"sql":"","dialect":"","ignored_rules":["VNTRSQL999"]}', "unknown native lint rule 'VNTRSQL999'"),
    ('{"version":1,"sql":"","dialect":"nope"}', "Parse error at line 0, column 0: Unknown dialect: nope"),
    ('{"version":1,"sql":"SELECT 1","dialect":"","max_literal_length":0,"enabled_rules":[]}',
     "max_literal_length and max_ranking_order_by must be positive"),
    ('{"version":1,"sql":"SELECT 1","dialect":"","max_ranking_order_by":0}',
     "max_literal_length and max_ranking_order_by must be positive"),
]


@pytest.mark.parametrize("text,message", ERRORS, ids=[m[:40] for _, m in ERRORS])
def test_request_errors(text, message):
    with pytest.raises(ValueError) as info:
        native.lint_sql_json(text)
    assert str(info.value) == message


def test_parse_failure_is_reported_even_with_no_rules():
    with pytest.raises(ValueError) as info:
        native.lint_sql_json(json.dumps(request("SELECT (", [])))
    assert str(info.value).startswith("Parse error at line 1")


def test_request_forms():
    short = lint("SELECT a FROM t LIMIT 1")
    assert json.loads(native.lint_sql_json('[1, "SELECT a FROM t LIMIT 1", ""]')) == short
    assert lint("SELECT a FROM t LIMIT 1", None, enabled_rules=None) == short
    assert lint("SELECT a FROM t LIMIT 1", []) == {"version": 1, "diagnostics": []}
    # Selectors are prefixes; ignoring removes after the selection.
    assert lint("SELECT a FROM t LIMIT 1", ["VNTRSQL00"], ignored_rules=["VNTRSQL004"])["diagnostics"] == []
    assert lint("SELECT a FROM t LIMIT 1", ["VNTRSQL"], ignored_rules=["VNTRSQL0"])["diagnostics"] == []


# --- Batch ------------------------------------------------------------------

def test_batch_matches_single_calls_in_order_from_threads():
    requests = [case_request(c) for c in CASES] + [{"version": 2, "sql": "", "dialect": ""}]
    singles = []
    for r in requests:
        try:
            singles.append('{"Ok":' + native.lint_sql_json(json.dumps(r)) + "}")
        except ValueError as e:
            singles.append(json.dumps({"Err": str(e)}, ensure_ascii=False, separators=(",", ":")))
    want = "[" + ",".join(singles) + "]"
    results = [None] * 4

    def run(i):
        results[i] = native.lint_sql_batch_json(json.dumps(requests))

    threads = [threading.Thread(target=run, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [want] * 4


def test_batch_edges():
    assert native.lint_sql_batch_json("[]") == "[]"
    assert native.lint_sql_batch_json(" [ ] \n") == "[]"
    with pytest.raises(ValueError):
        native.lint_sql_batch_json("[] x")
    with pytest.raises(ValueError):
        native.lint_sql_batch_json('[{"version":1}]')
    got = json.loads(native.lint_sql_batch_json(json.dumps([{"version": 2, "sql": "", "dialect": ""},
                                                            request("SELECT 1")])))
    assert got == [{"Err": "unsupported native lint request version 2; expected 1"},
                   {"Ok": {"version": 1, "diagnostics": []}}]


# --- A model project end to end ---------------------------------------------

PROJECT = ROOT / "tests/lint/project"
PROJECT_FINDINGS = json.loads((ROOT / "tests/lint/project_findings.json").read_text(encoding="utf-8"))


class Preparation:
    def __init__(self, sql):
        self.expanded = sql
        self.before_expansion = sql
        self.prior_sites = []
        self.dialect = "postgres"


def test_model_project_end_to_end():
    models = sorted(PROJECT.glob("*.sql"))
    assert sorted(m.stem for m in models) == sorted(PROJECT_FINDINGS["findings"])
    texts = []
    for model in models:
        sql, placeholders, _ = native.prepare_lint_sql(Preparation(model.read_text(encoding="utf-8")))
        assert "__ref(" not in sql and "__source(" not in sql and "@@" not in sql
        texts.append(sql)
    requests = [request(sql, PROJECT_FINDINGS["rules"], "postgres") for sql in texts]
    answers = json.loads(native.lint_sql_batch_json(json.dumps(requests)))
    for model, sql, answer in zip(models, texts, answers):
        got = [[d["code"], sql[d["start"]:d["end"]]] for d in answer["Ok"]["diagnostics"]]
        assert got == PROJECT_FINDINGS["findings"][model.stem], model.stem
        # Every offered fix leaves SQL that still lints (so it parses).
        fixes = [d["fix"] for d in answer["Ok"]["diagnostics"] if "fix" in d]
        lint(apply_fixes(sql, fixes), PROJECT_FINDINGS["rules"], "postgres")


def test_row_keys_through_deeply_nested_derived_tables():
    # Keys are looked for through every derived table; deep nesting must not
    # exhaust the stack, and no key is known at the bottom.
    depth = 150
    sql = "SELECT ROW_NUMBER() OVER (ORDER BY a) AS rn FROM " + "(SELECT a FROM " * depth + "t" + ") AS s" * depth
    diagnostics = lint(sql, ["VNTRSQL018"])["diagnostics"]
    assert [(d["code"], d["start"], d["end"]) for d in diagnostics] == [("VNTRSQL018", 7, 17)]


def test_text_over_sixteen_mib_is_linted():
    # The engine sets no input size of its own: a long text is read like a
    # short one, bounded by the token and tree limits.
    sql = "SELECT '" + "x" * (17 * 1024 * 1024) + "' AS s FROM t WHERE a = NULL"
    got = lint(sql, ["VNTRSQL001"])["diagnostics"]
    at = sql.index("=")
    assert [(d["code"], d["start"], d["fix"]) for d in got] == [
        ("VNTRSQL001", at, {"start": at, "end": at + 1, "replacement": "IS"})]
