"""analyze_column_references_json: where one column of the target tables is
used in a SQL text.

Cases are data (tests/column_references/cases.jsonl, one JSON object a
line): the SQL and the request fields that differ from the defaults below,
and the lists of the response that are not empty (every other list must be
empty). The positions were counted by hand from the SQL text.
"""
import json
import pathlib

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = [json.loads(line) for line in
         (ROOT / "tests/column_references/cases.jsonl").read_text(encoding="utf-8").splitlines() if line.strip()]
KEYS = ["parsed", "references", "stars", "joins", "unresolved", "outputs", "starOutputs"]

SCHEMAS = {
    "default": {"tables": [
        {"name": "orders", "columns": [{"name": "amount", "type": "INT"}, {"name": "id", "type": "INT"}]},
        {"name": "customers", "columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "TEXT"}]},
    ]},
    "both": {"tables": [
        {"name": "orders", "columns": [{"name": "amount", "type": "INT"}]},
        {"name": "customers", "columns": [{"name": "amount", "type": "INT"}]},
    ]},
    # A table `a` without the column, which a CTE of that name hides.
    "shadowed": {"tables": [
        {"name": "a", "columns": [{"name": "id", "type": "INT"}]},
        {"name": "orders", "columns": [{"name": "id", "type": "INT"}, {"name": "amount", "type": "INT"}]},
    ]},
}


def request(case):
    req = {"sql": case["sql"], "schema": SCHEMAS[case.get("schema", "default")],
           "column": case.get("column", "amount"), "target_tables": case.get("target_tables", ["ORDERS"])}
    for key in ("target_ctes", "output_ctes", "dialect"):
        if key in case:
            req[key] = case[key]
    return req


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_case(case):
    text = native.analyze_column_references_json(json.dumps(request(case)))
    # Compact, keys in their fixed order.
    assert text == json.dumps(json.loads(text), separators=(",", ":"))
    answer = json.loads(text)
    assert list(answer) == KEYS
    expected = {"parsed": True, **{k: [] for k in KEYS[1:]}, **case["expected"]}
    assert answer == expected


def test_unparsed_sql_gives_the_exact_empty_answer():
    text = native.analyze_column_references_json(json.dumps({"sql": "SELECT (", "schema": {"tables": []},
                                                             "column": "a"}))
    assert text == ('{"parsed":false,"references":[],"stars":[],"joins":[],"unresolved":[],"outputs":[],'
                    '"starOutputs":[]}')


MINIMAL = '{"sql":"SELECT 1","schema":{"tables":[]},"column":"a"}'

READER_CASES = [
    # (request text, ValueError message or None for an answer)
    (MINIMAL, None),
    ('{"sql":"SELECT 1","schema":{"tables":[]},"column":"a","comment":[1,{"x":null}]}', None),
    ('["SELECT 1","generic",{"tables":[]},"a"]', None),
    ('{"sql":"SELECT 1","schema":{"tables":[]}}', "missing field `column` at line 1 column 41"),
    ('{"column":"a"}', "missing field `sql` at line 1 column 14"),
    ('{"sql":"x","sql":"y","schema":{"tables":[]},"column":"a"}', "duplicate field `sql` at line 1 column 16"),
    ('{"sql":"x","schema":{"tables":[]},"column":"a","dialect":null}',
     "invalid type: null, expected a string at line 1 column 61"),
    ('{"sql":"x","schema":{"tables":[]},"column":"a","target_tables":null}',
     "invalid type: null, expected a sequence at line 1 column 67"),
    ('["x","generic"]', "invalid length 2, expected struct ReferenceRequest with 7 elements at line 1 column 15"),
    ('5', "invalid type: integer `5`, expected struct ReferenceRequest at line 1 column 1"),
    (MINIMAL + ' x', "trailing characters at line 1 column 56"),
    ('{"sql":"x","schema":{"tables":[]},"column":"a","dialect":"nope"}',
     "unsupported Varilex dialect 'nope': Parse error at line 0, column 0: Unknown dialect: nope"),
]


@pytest.mark.parametrize("text,message", READER_CASES)
def test_reader(text, message):
    if message is None:
        assert json.loads(native.analyze_column_references_json(text))["parsed"] is True
        return
    with pytest.raises(ValueError) as err:
        native.analyze_column_references_json(text)
    assert str(err.value) == message


def request_for(sql):
    return json.dumps({"sql": sql, "schema": SCHEMAS["default"], "column": "amount", "target_tables": ["orders"]})


def test_deep_and_long_sql():
    # Only the innermost of 60 nested derived tables reads the target; each
    # level resolves its own reference.
    depth = 60
    sql = "SELECT amount FROM " + "(SELECT amount FROM " * depth + "orders" + ") AS d" * depth
    answer = json.loads(native.analyze_column_references_json(request_for(sql)))
    assert [r["scope"] for r in answer["references"]] == ["derived"]
    assert answer["references"][0]["start"] == sql.index("amount FROM orders")
    long_sql = "SELECT " + " + ".join(["amount"] * 500) + " FROM orders"
    assert len(json.loads(native.analyze_column_references_json(request_for(long_sql)))["references"]) == 500
    # Beyond the parser's default guard the SQL does not parse: parsed false,
    # not a failure.
    deep = "SELECT amount FROM " + "(SELECT amount FROM " * 1000 + "orders" + ") AS d" * 1000
    assert json.loads(native.analyze_column_references_json(request_for(deep)))["parsed"] is False
