"""The SQL formatter through format_sql_json and format_sql_batch_json.

Layout cases are data (tests/format/cases.jsonl, one JSON object a line): the
authored SQL with optional request fields, and either the formatted text
("expected") or the refusal reason ("reason", or "reason_prefix" where the
rest is the SQL library's own message). Every case is also checked for the
properties every answer keeps: formatting the output again changes nothing,
the tokens survive, and a refusal returns the SQL unchanged.
"""
import json
import pathlib
import re
import threading

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = [json.loads(line) for line in (ROOT / "tests/format/cases.jsonl").read_text(encoding="utf-8").splitlines()
         if line.strip()]
CORPUS = ROOT / "tests" / "corpus"
REQUEST_FIELDS = ("dialect", "version", "line_width", "token_widths", "max_function_call_depth")


def request(sql, **fields):
    req = {"version": 1, "sql": sql, "dialect": ""}
    req.update(fields)
    return req


def fmt(sql, **fields):
    return json.loads(native.format_sql_json(json.dumps(request(sql, **fields))))


def case_fields(case):
    return {k: v for k, v in case.items() if k in REQUEST_FIELDS}


def squeezed(sql):
    # Tokens in order without whitespace, keyword case aside.
    return re.sub(r"\s+", "", sql).upper()


def check_properties(sql, answer, **fields):
    assert list(answer) == ["version", "sql", "changed", "formatted"] + (["reason"] if "reason" in answer else [])
    assert answer["version"] == 1
    if not answer["formatted"]:
        assert answer["sql"] == sql and answer["changed"] is False and answer["reason"]
        return
    assert "reason" not in answer
    assert answer["changed"] == (answer["sql"] != sql)
    assert squeezed(answer["sql"]) == squeezed(sql)
    again = fmt(answer["sql"], **fields)
    assert again["formatted"] and again["sql"] == answer["sql"] and again["changed"] is False


@pytest.mark.parametrize("case", CASES, ids=[c["sql"][:40] or "empty" for c in CASES])
def test_case(case):
    answer = fmt(case["sql"], **case_fields(case))
    if "expected" in case:
        assert answer == {"version": 1, "sql": case["expected"], "changed": case["expected"] != case["sql"],
                          "formatted": True}
    else:
        assert answer["formatted"] is False and answer["changed"] is False and answer["sql"] == case["sql"]
        if "reason" in case:
            assert answer["reason"] == case["reason"]
        else:
            assert answer["reason"].startswith(case["reason_prefix"])
            assert len(answer["reason"]) > len(case["reason_prefix"])
    check_properties(case["sql"], answer, **{k: v for k, v in case_fields(case).items() if k != "version"})


def test_unknown_dialect_answers_with_the_library_text():
    # The same text the linter raises for the name.
    with pytest.raises(ValueError) as raised:
        native.lint_sql_json(json.dumps({"version": 1, "sql": "SELECT 1", "dialect": "nosuch"}))
    answer = fmt("SELECT 1", dialect="nosuch")
    assert answer == {"version": 1, "sql": "SELECT 1", "changed": False, "formatted": False,
                      "reason": str(raised.value)}


@pytest.mark.parametrize("text", ["", "{}", "[]", '{"version":1}', '{"version":1,"sql":"x","dialect":""} x'])
def test_unreadable_request_fails_the_call(text):
    with pytest.raises(ValueError):
        native.format_sql_json(text)


def test_batch_answers_in_request_order():
    reqs = [request(c["sql"], **case_fields(c)) for c in CASES]
    answers = json.loads(native.format_sql_batch_json(json.dumps(reqs)))
    assert answers == [json.loads(native.format_sql_json(json.dumps(r))) for r in reqs]


@pytest.mark.parametrize("text,answer", [("[]", "[]"), (" [ ] ", "[]")])
def test_empty_batch(text, answer):
    assert native.format_sql_batch_json(text) == answer


@pytest.mark.parametrize("text", ["{}", '[{"version":1,"sql":"SELECT 1","dialect":""}] x', "[1]"])
def test_unreadable_batch_fails_the_call(text):
    with pytest.raises(ValueError):
        native.format_sql_batch_json(text)


def test_same_bytes_on_every_thread():
    sql = "with a as (select 1 as x) -- one\n, b as (select 2 as y)\nselect x, y from a, b where x = 1 and y = 2"
    first = native.format_sql_json(json.dumps(request(sql)))
    seen = []

    def run():
        for _ in range(20):
            seen.append(native.format_sql_json(json.dumps(request(sql))))

    threads = [threading.Thread(target=run) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert set(seen) == {first}


COMMENT_SHAPES = [
    "-- before\nselect a, b from t",
    "select a, -- after a\n  b from t",
    "select a /* inside */ + 1 from t",
    "select a from t\n-- before where\nwhere a = 1\n-- at the end",
    "with a as (select 1 as x),\n-- between ctes\nb as (select 2 as y)\nselect x from a, b",
    "select __vnt_lint_0__ from t where b = 'ß'",
    "select 'a'\n  'b' as x from t",
    "select a -- one\n, b -- two\nfrom t",
    "select /* a */ a from /* b */ t /* c */",
    "select a from t where x in (select y from u -- inner\n)",
    "select case when a = 1 then 'x' -- first\n else 'y' end as c from t",
    "select " + ", ".join(f"column_{i}" for i in range(40)) + " from some_table",
]


@pytest.mark.parametrize("sql", COMMENT_SHAPES)
@pytest.mark.parametrize("width", [None, 40])
def test_comment_shapes_keep_properties(sql, width):
    fields = {} if width is None else {"line_width": width}
    answer = fmt(sql, **fields)
    check_properties(sql, answer, **fields)


def corpus_statements():
    """(dialect, sql) pairs: whole TPC files, the one-line ClickBench
    statements in the dialect their file is named after, and the statement
    corpus scripts."""
    out = [("spark", p.read_text(encoding="utf-8"))
           for d in ("tpcds-spark", "tpch-spark") for p in sorted((CORPUS / d).glob("*.sql"))]
    for p in sorted((CORPUS / "clickbench").glob("*.sql")):
        out += [(p.stem, line) for line in p.read_text(encoding="utf-8").splitlines() if line.strip()]
    # The statement corpus: whole scripts of DDL, DML and queries, in the
    # dialect their folder is named after.
    out += [(p.parent.name, p.read_text(encoding="utf-8"))
            for p in sorted((ROOT / "sql/parser/statements_corpus").glob("*/*.sql"))]
    return out


@pytest.mark.parametrize("width", [None, 80])
def test_corpus_properties_and_refusal_rate(width):
    statements = corpus_statements()
    fields = {} if width is None else {"line_width": width}
    refused = 0
    for dialect, sql in statements:
        answer = fmt(sql, dialect=dialect, **fields)
        check_properties(sql, answer, dialect=dialect, **fields)
        refused += not answer["formatted"]
    assert refused / len(statements) < 0.05
