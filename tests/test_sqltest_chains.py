"""resolve_sql_test_chains_json over a small project of models
(tests/sqltest/chain_cases.jsonl: the first line holds the models, every
further line one test payload and its whole chain)."""
import json
import pathlib

import pytest

import vantrel._native as native

LINES = [json.loads(line) for line in (pathlib.Path(__file__).parent / "sqltest" / "chain_cases.jsonl")
         .read_text(encoding="utf-8").splitlines() if line.strip()]
MODELS = LINES[0]["models"]
CASES = LINES[1:]


def chains(tests, models=MODELS):
    request = {"models": models, "tests": [{"name": f"t{i}", "fileLabel": "f.sql", "payload": p}
                                           for i, p in enumerate(tests)]}
    return json.loads(native.resolve_sql_test_chains_json(json.dumps(request)))


def answer(case_chains, warnings):
    return {"chains": case_chains, "warnings": warnings} if warnings else {"chains": case_chains}


@pytest.mark.parametrize("case", CASES, ids=[c["case"] for c in CASES])
def test_chain(case):
    assert chains([case["payload"]]) == answer([case["chain"]], case.get("warnings"))


def test_one_chain_per_test_in_request_order():
    warnings = [w.replace("test 't0'", f"test 't{i}'") for i, c in enumerate(CASES) for w in c.get("warnings", [])]
    assert chains([c["payload"] for c in CASES]) == answer([c["chain"] for c in CASES], warnings)


def test_later_model_entry_replaces_an_earlier_one():
    models = [{"name": "m", "modelDependencies": ["x"]}, {"name": "x"}, {"name": "m"}]
    assert chains([{"kind": "model", "expectedModelNames": ["m"]}], models) == {"chains": [["m"]]}


def test_a_long_line_of_models_needs_no_deep_stack():
    n = 200_000
    models = [{"name": f"m{i}", "modelDependencies": [f"m{i - 1}"] if i else []} for i in range(n)]
    answer = chains([{"kind": "model", "expectedModelNames": [f"m{n - 1}"]}], models)
    assert answer["chains"][0] == [f"m{i}" for i in range(n)]


# The request and payload readers: whole texts in, the whole answer out.
READS = [
    ('{"models": [], "tests": []}', '{"chains":[]}'),
    ('[[], []]', '{"chains":[]}'),
    ('{"models": []}', "missing field `tests` at line 1 column 14"),
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": {"authoredCtes": [], "kind": "model"}}]}',
     '{"chains":[[]]}'),
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": {"kind": "Model"}}]}',
     "unknown variant `Model`, expected `model` or `direct` at line 1 column 84"),
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": {"a": 1}}]}',
     "missing field `kind` at line 1 column 76"),
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": {"kind": "model", "kind": "model"}}]}',
     "duplicate field `kind` at line 1 column 92"),
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": 3}]}',
     "invalid type: integer `3`, expected internally tagged enum TestPayload at line 1 column 69"),
    # Payload members are read after the tag is known, from the collected
    # value; a null is named "null" as everywhere.
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": {"kind": "model", "authoredCtes": null}}]}',
     "invalid type: null, expected a sequence at line 1 column 107"),
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": {"kind": "model", "authoredCtes": [],'
     ' "authoredCtes": []}}]}', "duplicate field `authoredCtes` at line 1 column 125"),
    # A direct payload written by extraction has "actual", not "actualCte".
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": {"kind": "direct", "mode": "macro",'
     ' "helpers": [], "actual": ["a", "SELECT 1"], "expected": ["e", "SELECT 1"]}}]}',
     "missing field `actualCte` at line 1 column 178"),
    ('{"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": ["direct", "macro", ["a", "b"]]}]}',
     "invalid length 2, expected struct variant TestPayload::Direct with 4 elements at line 1 column 99"),
    ('{"models": [], "tests": [["t", "f"]]}', "invalid length 2, expected struct TestInput with 3 elements at line 1 column 35"),
]


@pytest.mark.parametrize("text,answer", READS, ids=[r[0][-60:] for r in READS])
def test_request_reader(text, answer):
    if answer.startswith("{"):
        assert native.resolve_sql_test_chains_json(text) == answer
    else:
        with pytest.raises(ValueError) as e:
            native.resolve_sql_test_chains_json(text)
        assert str(e.value) == answer


def test_model_payload_as_extraction_writes_it_reads_with_every_field_empty():
    payload = json.loads(native.extract_sql_tests_json(json.dumps({"tests": [{
        "sql": "WITH __ref__a AS (SELECT 1 AS x), __expected__int_orders AS (SELECT 1 AS x) SELECT 1",
        "fileLabel": "f", "mode": "model"}]})))[0]
    # Every key is one that planning does not read: each is said, so that the
    # payload is not taken for a test that checks nothing and passes.
    keys = ["mode", "authored", "macroMocks", "mockModels", "mockSources", "mockSeeds", "mockDbtRefs",
            "mockTableFunctions", "expected", "expectedModels", "assertions", "assertionNames"]
    assert chains([payload]) == {"chains": [[]], "warnings": [
        f"test 't0': unknown key `{k}` in TestPayload is ignored" for k in keys]}


def test_payload_forms_may_mix():
    payload = {"kind": "direct", "mode": "macro", "actualCte": ["a", "SELECT 1"],
               "expectedCte": {"name": "e", "sqlBody": "SELECT 1", "note": 1}}
    assert chains([payload, ["model", [], {"int_orders": 'SELECT 1'}, [], ["int_orders"]]]) == {
        "chains": [[], ["int_orders"]], "warnings": ["test 't0': unknown key `note` in CteInput is ignored"]}
