"""The validation service through validate_sql_with_schema_json and
validate_sql_with_schemas_json.

Cases are data (tests/validation/requests.jsonl, one JSON object a line):
a request (as an object, or as the exact `text` sent) and either the exact
answer text or the exact failure message (`error`), whose position counts
in the request text as sent.
"""
import json
import pathlib
import threading

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = [json.loads(line) for line in (ROOT / "tests/validation/requests.jsonl").read_text(encoding="utf-8").splitlines()
         if line.strip()]
SCHEMA = {"tables": [{"name": "t", "columns": [{"name": "a", "type": "INT"}, {"name": "b", "type": "INT"}]},
                     {"name": "u", "columns": [{"name": "a"}, {"name": "c"}]}]}


def request_text(case):
    if "text" in case:
        return case["text"]
    return json.dumps(case["request"], ensure_ascii=False)


def check(function, case):
    """The exact answer text, or the exact failure message."""
    text = request_text(case)
    if "error" in case:
        with pytest.raises(ValueError) as e:
            function(text)
        assert str(e.value) == case["error"]
    else:
        assert function(text) == case["answer"]


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_request(case):
    check(native.validate_sql_with_schema_json, case)


def test_batch_answers_each_request_in_order():
    answered = [c for c in CASES if "answer" in c]
    text = "[" + ",".join(request_text(c) for c in answered) + "]"
    assert native.validate_sql_with_schemas_json(text) == "[" + ",".join(c["answer"] for c in answered) + "]"


def test_empty_batch():
    assert native.validate_sql_with_schemas_json("[]") == "[]"
    assert native.validate_sql_with_schemas_json(" [ ] \n") == "[]"


def test_one_failing_request_fails_the_batch():
    good = {"sql": "SELECT a FROM t", "schema": SCHEMA}
    bad = dict(good, dialect="nosuch")
    with pytest.raises(ValueError, match="^unsupported Varilex dialect 'nosuch': "):
        native.validate_sql_with_schemas_json(json.dumps([good, bad, good]))


def test_batch_element_reader_failure():
    with pytest.raises(ValueError) as e:
        native.validate_sql_with_schemas_json('[{"sql":"x","schema":{"tables":[]}},{"sql":"x"}]')
    assert str(e.value) == "missing field `schema` at line 1 column 47"
    with pytest.raises(ValueError) as e:
        native.validate_sql_with_schemas_json('{"sql":"x","schema":{"tables":[]}}')
    assert str(e.value) == "invalid type: map, expected a sequence at line 1 column 0"


def test_unparsable_sql_is_a_finding_not_a_failure():
    result = json.loads(native.validate_sql_with_schema_json(json.dumps({"sql": "SELECT FROM WHERE", "schema": SCHEMA})))
    assert result["valid"] is False
    assert [e["code"] for e in result["errors"]] == ["E003"]


def test_nesting_limit():
    deep = '{"sql":"x","schema":{"tables":[]},"extra":' + "[" * 200 + "]" * 200 + "}"
    with pytest.raises(ValueError, match="^recursion limit exceeded at line 1 column "):
        native.validate_sql_with_schema_json(deep)


def test_batch_from_many_threads_gives_the_single_answers():
    answered = [c for c in CASES if "answer" in c]
    text = "[" + ",".join(request_text(c) for c in answered) + "]"
    expected = "[" + ",".join(c["answer"] for c in answered) + "]"
    seen = []

    def run():
        for _ in range(5):
            seen.append(native.validate_sql_with_schemas_json(text))

    threads = [threading.Thread(target=run) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert seen == [expected] * 40


USE_CASES = [json.loads(line) for line in (ROOT / "tests/validation/uses.jsonl").read_text(encoding="utf-8").splitlines()
             if line.strip()]


@pytest.mark.parametrize("case", USE_CASES, ids=[c["name"] for c in USE_CASES])
def test_clause_column_uses(case):
    check(native.analyze_sql_uses_json, case)


BINDING_CASES = [json.loads(line) for line in
                 (ROOT / "tests/validation/binding.jsonl").read_text(encoding="utf-8").splitlines() if line.strip()]


@pytest.mark.parametrize("case", BINDING_CASES, ids=[c["name"] for c in BINDING_CASES])
def test_binding_diagnostics(case):
    rows = [tuple(r) for r in case["rows"]]
    assert native.binding_diagnostics(case["sql"], case["dialect"], rows) == [tuple(r) for r in case["answer"]]


def test_binding_diagnostics_refuses_an_unknown_dialect():
    with pytest.raises(ValueError) as e:
        native.binding_diagnostics("SELECT 1", "nosuch", [])
    assert str(e.value) == "Parse error at line 0, column 0: Unknown dialect: nosuch"


def test_binding_diagnostics_row_shapes():
    with pytest.raises(ValueError, match="^expected tuple of length 7, but got tuple of length 6$"):
        native.binding_diagnostics("SELECT 1", "postgres", [("E201", "m", None, None, None, None)])
    with pytest.raises(TypeError, match="^argument 'rows': "):
        native.binding_diagnostics("SELECT 1", "postgres", [("E201", "m", "1", None, None, None, "error")])


def test_batch_requests_with_many_schemas_each_see_their_own():
    # Twenty schemas of one table t, schema i with the one column c<i>; the
    # batch repeats them (a schema text seen before is read once) and
    # interleaves them, past the few a batch remembers. A query naming c<j>
    # is valid exactly against schema j.
    schemas = [{"tables": [{"name": "t", "columns": [{"name": f"c{i}", "type": "INT"}]}]} for i in range(20)]
    pairs = [(i, j) for i in range(20) for j in (i, (i + 1) % 20)] * 2
    requests = [{"sql": f"SELECT c{j} FROM t", "schema": schemas[i], "options": {"semantic": True}} for i, j in pairs]
    answers = json.loads(native.validate_sql_with_schemas_json(json.dumps(requests)))
    assert [a["valid"] for a in answers] == [i == j for i, j in pairs]
    assert answers == [json.loads(native.validate_sql_with_schema_json(json.dumps(r))) for r in requests]
