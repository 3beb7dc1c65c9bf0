"""extract_sql_tests_json: test files of each mode in, the payload or the
first broken rule's message out. The cases are data
(tests/sqltest/extract_cases.jsonl, one line a case); a payload line names
only the keys that are not empty lists, the runner fills the rest and matches
the whole payload."""
import json
import pathlib

import pytest

import vantrel._native as native

CASES = [json.loads(line) for line in (pathlib.Path(__file__).parent / "sqltest" / "extract_cases.jsonl")
         .read_text(encoding="utf-8").splitlines() if line.strip()]

MODEL_KEYS = ["authored", "macroMocks", "mockModels", "mockSources", "mockSeeds", "mockDbtRefs",
              "mockTableFunctions", "expected", "expectedModels", "assertions", "assertionNames"]


def full_payload(case):
    given = case["payload"]
    if given.get("kind") == "direct":
        return given
    payload = {"kind": "model", "mode": "model"}
    payload.update({k: given.get(k, []) for k in MODEL_KEYS})
    assert set(given) <= set(MODEL_KEYS), case["case"]
    return payload


def extract(*tests):
    return native.extract_sql_tests_json(json.dumps({"tests": [
        {"sql": sql, "fileLabel": label, "mode": mode} for sql, label, mode in tests]}))


@pytest.mark.parametrize("case", CASES, ids=[c["case"] for c in CASES])
def test_extraction_case(case):
    if "error" in case:
        with pytest.raises(ValueError) as e:
            extract((case["sql"], "t", case["mode"]))
        assert str(e.value) == case["error"]
    else:
        answer = json.loads(extract((case["sql"], "t", case["mode"])))
        assert answer == [full_payload(case)]


GOOD = "WITH __ref__a AS (SELECT 1 AS x), __expected__b AS (SELECT 1 AS x) SELECT 1"


def test_first_failing_test_ends_the_call_and_later_tests_are_not_read():
    with pytest.raises(ValueError) as e:
        extract((GOOD, "one", "model"), ("SELECT 2", "two", "model"), ("WITH", "three", "nonsense"))
    assert str(e.value) == "SQL test 'two' must declare mock CTEs and one __expected__<model> CTE before `SELECT 1`"


def test_payloads_keep_request_order():
    answer = json.loads(extract((GOOD, "one", "model"), (GOOD.replace("__ref__a", "__ref__z"), "two", "model")))
    assert [p["mockModels"] for p in answer] == [["a"], ["z"]]


# The request reader: whole request texts and the whole failure message.
REQUESTS = [
    ('{"tests": []}', "[]"),
    ('{"tests": [], "other": {"x": [1]}}', "[]"),
    ("[[]]", "[]"),
    ("{}", "missing field `tests` at line 1 column 2"),
    ("[]", "invalid length 0, expected struct BatchRequest with 1 element at line 1 column 2"),
    ('{"tests": [], "tests": []}', "duplicate field `tests` at line 1 column 21"),
    ('{"Tests": []}', "missing field `tests` at line 1 column 13"),
    ('{"tests": [{"sql": "x", "fileLabel": null, "mode": "model"}]}',
     "invalid type: null, expected a string at line 1 column 41"),
    ('{"tests": [["x", "l"]]}', "invalid length 2, expected struct TestRequest with 3 elements at line 1 column 21"),
    ('{"tests": []} {}', "trailing characters at line 1 column 15"),
    ('"x"', 'invalid type: string "x", expected struct BatchRequest at line 1 column 3'),
]


@pytest.mark.parametrize("request_text,answer", REQUESTS, ids=[r[0] for r in REQUESTS])
def test_request_reader(request_text, answer):
    if answer.startswith("["):
        assert native.extract_sql_tests_json(request_text) == answer
    else:
        with pytest.raises(ValueError) as e:
            native.extract_sql_tests_json(request_text)
        assert str(e.value) == answer


def test_array_form_of_a_test_request():
    answer = json.loads(native.extract_sql_tests_json(json.dumps([[[GOOD, "l", "model"]]])))
    assert answer[0]["expectedModels"] == ["b"]


def test_large_files_are_read_in_linear_time():
    """Files that a scan from the start at every step would take minutes over."""
    import time
    many_ctes = "WITH " + ", ".join(f"h{i} AS (SELECT {i} AS x)" for i in range(100_000)) + \
        ", __ref__a AS (SELECT 1 AS x), __expected__b AS (SELECT 1 AS x) SELECT 1"
    items = ", ".join(f"t.from AS c{i}" for i in range(50_000))
    many_items = f"WITH __ref__a AS (SELECT 1 AS x), __expected__b AS (SELECT {items} FROM t" + \
        " EXCEPT SELECT 1 AS c0 FROM u" * 20_000 + ") SELECT 1"
    start = time.perf_counter()
    [first] = json.loads(extract((many_ctes, "t", "model")))
    assert len(first["authored"]) == 100_001
    with pytest.raises(ValueError) as e:
        extract((many_items, "t", "model"))
    assert str(e.value) == ("SQL test 't' must use the same b projection names and order in every set-operation "
                            "branch; branch 2 does not match branch 1")
    assert time.perf_counter() - start < 20
