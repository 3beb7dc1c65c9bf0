"""The rule catalogue, rule selection, the query fingerprint and the dialect
quote test: catalogue_json, selected_codes_json, query_fingerprint and
lint_backtick_identifiers.

Selection cases are data (tests/rules/selection_cases.jsonl): the select and
ignore lists, custom rules as [code, enabled_by_default, project_wide], and
either the selected codes or the exact error text. Fingerprint cases
(tests/rules/fingerprint_cases.jsonl) name two SQL texts that must or must
not share a fingerprint.
"""
import hashlib
import json
import pathlib
import tomllib

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "tests/rules"


def jsonl(name):
    return [json.loads(line) for line in (DATA / name).read_text(encoding="utf-8").splitlines() if line.strip()]


def custom_rule(code, enabled=True, project_wide=False):
    return {"code": code, "family": "acme", "slug": code.lower(), "message": f"{code} message",
            "remediation": f"{code} remediation", "enabled_by_default": enabled,
            "implementation_fingerprint": "1", "project_wide": project_wide}


def resolve_request(select, ignore, custom=()):
    return json.dumps({"version": 1, "config": {"select": select, "ignore": ignore},
                       "custom_rules": [custom_rule(*c) for c in custom]})


SELECTION = jsonl("selection_cases.jsonl")


@pytest.mark.parametrize("case", SELECTION, ids=[c["name"] for c in SELECTION])
def test_selection(case):
    request = resolve_request(case["select"], case["ignore"], case.get("custom", []))
    if "error" in case:
        with pytest.raises(ValueError) as err:
            native.selected_codes_json(request)
        assert str(err.value) == case["error"]
    else:
        assert json.loads(native.selected_codes_json(request)) == case["expect"]


def test_selection_answer_is_compact():
    assert native.selected_codes_json(resolve_request(["VNTRGRAPH"], [])) == '["VNTRGRAPH101","VNTRGRAPH102"]'
    assert native.selected_codes_json(resolve_request([], [])) == "[]"


def builtin_codes():
    return [r["code"] for r in json.loads(native.catalogue_json())["rules"]]


def test_whole_prefix_selects_every_builtin_rule():
    assert json.loads(native.selected_codes_json(resolve_request(["VNTR"], []))) == builtin_codes()
    with_custom = resolve_request(["VNTR"], [], [("XVNTRACME001", True, False)])
    assert json.loads(native.selected_codes_json(with_custom)) == builtin_codes()


def test_sql_family_without_one_rule():
    got = json.loads(native.selected_codes_json(resolve_request(["VNTRSQL"], ["VNTRSQL001"])))
    assert got == [f"VNTRSQL{n:03d}" for n in range(2, 45)]


@pytest.mark.parametrize("request_text, message", [
    ("{", "invalid rules request: "),
    ('{"version": 1, "config": {}}', "invalid rules request: "),
    ('{"version": 1, "config": {}, "custom_rules": [], "extra": 1}', "invalid rules request: "),
    ('{"version": 2, "config": {}, "custom_rules": []}',
     "unsupported rules native API version 2; expected 1"),
    ('{"version": 1, "config": {"rule_exceptions": [{"rule": "nope", "path": "a.sql", "reason": "r"}]},'
     ' "custom_rules": []}', "invalid rule code: nope"),
])
def test_selection_request_errors(request_text, message):
    with pytest.raises(ValueError) as err:
        native.selected_codes_json(request_text)
    if message.endswith(": "):
        assert str(err.value).startswith(message) and len(str(err.value)) > len(message)
    else:
        assert str(err.value) == message


# ---- catalogue ---------------------------------------------------------------

def expected_catalogue_text():
    """The catalogue as the two rule descriptions define it, written by hand
    in the documented form: built-in rules, then the SQL rules completed with
    their fixed fields, sorted by code."""
    with open(ROOT / "native/services/rules/builtin_rules.toml", "rb") as f:
        builtin = tomllib.load(f)["rule"]
    with open(ROOT / "native/services/lint/rule_catalogue.toml", "rb") as f:
        sql = tomllib.load(f)["rule"]
    entries = []
    for r in builtin:
        guidance = None
        remediation = r["remediation"]
        if "good_example" in r:
            guidance = {"good_example": r["good_example"], "anti_tautology": r["anti_tautology"],
                        "mutation_check": r["mutation_check"]}
            remediation = "\n\n".join([remediation, *guidance.values()])
        entries.append({"code": r["code"], "family": r["family"], "slug": r["slug"], "message": r["message"],
                        "remediation": remediation, "guidance": guidance, "implementation_fingerprint": "0.131.0",
                        "enabled_by_default": True, "project_wide": r.get("project_wide", False), "custom": False})
    for r in sql:
        entries.append({"code": r["code"], "family": "sql", "slug": r["code"].lower(), "message": r["message"],
                        "remediation": r["remediation"], "guidance": None, "implementation_fingerprint": "0.131.0",
                        "enabled_by_default": True, "project_wide": False, "custom": False})
    entries.sort(key=lambda e: e["code"].encode())
    return json.dumps({"version": 1, "rules": entries}, separators=(",", ":"), ensure_ascii=False)


def test_catalogue_bytes():
    text = native.catalogue_json()
    assert text == expected_catalogue_text()
    assert native.catalogue_json() == text


def test_catalogue_shape():
    rules = json.loads(native.catalogue_json())["rules"]
    codes = [r["code"] for r in rules]
    assert len(rules) == 84 and codes[0] == "VNTRCONTRACT101" and codes[-1] == "VNTRTEST301"
    assert codes[codes.index("VNTRPROJECT204") + 1:codes.index("VNTRTEST101")] == [
        f"VNTRSQL{n:03d}" for n in range(1, 45)]
    assert codes.index("VNTRDECLARATION102") < codes.index("VNTRDECLARATION201")
    assert [r["code"] for r in rules if r["guidance"] is not None] == ["VNTRTEST202"]
    wide = {r["code"] for r in rules if r["project_wide"]}
    assert wide == {"VNTRDECLARATION201", "VNTRDECLARATION301", "VNTRDECLARATION302", "VNTRDECLARATION303",
                    "VNTRDECLARATION304", "VNTRDECLARATION305", "VNTRDECLARATION306", "VNTRGRAPH101",
                    "VNTRPROJECT201", "VNTRPROJECT202", "VNTRPROJECT203", "VNTRPROJECT204", "VNTRTEST101",
                    "VNTRTEST102", "VNTRTEST103", "VNTRTEST104", "VNTRTEST105", "VNTRTEST203", "VNTRTEST301"}
    test202 = next(r for r in rules if r["code"] == "VNTRTEST202")
    assert len(test202["remediation"]) == 806
    assert test202["remediation"].startswith("Add a SQL unit test that mocks each real import")
    assert test202["remediation"].endswith("confirm the test fails, then revert the mutation.")
    assert len(test202["guidance"]["good_example"]) == 183
    assert list(test202["guidance"]) == ["good_example", "anti_tautology", "mutation_check"]


def test_catalogue_escapes():
    text = native.catalogue_json()
    assert '"remediation":"Compare directly to @enum(\\"<enum>\\").<MEMBER>.' in text
    assert '"slug":"forward-only-references"' in text
    assert "\\n\\nFor example:\\n\\nTEST();" in text
    assert '{"code":"VNTRCONTRACT101","family":"contracts","slug":"contract-enforced-required",' \
           '"message":"models must declare an enforced output contract","remediation":"Declare contract ' \
           'enforced and list the authoritative output columns in MODEL().","guidance":null,' \
           '"implementation_fingerprint":"0.131.0","enabled_by_default":true,"project_wide":false,' \
           '"custom":false}' in text


# ---- query fingerprint -------------------------------------------------------

FINGERPRINTS = jsonl("fingerprint_cases.jsonl")


@pytest.mark.parametrize("case", FINGERPRINTS, ids=[f"{c['a']!r}~{c['b']!r}" for c in FINGERPRINTS])
def test_fingerprint_pairs(case):
    a = native.query_fingerprint(case["a"], case["dialect"])
    b = native.query_fingerprint(case["b"], case["dialect"])
    assert (a == b) == case["same"]


def test_fingerprint_stream():
    # Token strings SELECT, a, FROM, t, each after its length and a colon.
    assert native.query_fingerprint("select a from t", "") == hashlib.sha256(b"6:SELECT1:a4:FROM1:t").hexdigest()
    assert native.query_fingerprint("", "") == hashlib.sha256(b"").hexdigest()
    assert native.query_fingerprint("SELECT 'x y'", "") == hashlib.sha256(b"6:SELECT5:'x y'").hexdigest()


@pytest.mark.parametrize("dialect, message", [
    ("foo", "unknown SQL fingerprint dialect 'foo'"),
    ("Post gres", "unknown SQL fingerprint dialect 'Post gres'"),
])
def test_fingerprint_errors(dialect, message):
    with pytest.raises(ValueError) as err:
        native.query_fingerprint("select 1", dialect)
    assert str(err.value) == message


def test_fingerprint_tokenizer_failure():
    with pytest.raises(ValueError) as err:
        native.query_fingerprint("select 'open", "")
    assert str(err.value).startswith("SQL tokenization failed: ")


# ---- dialect quote test ------------------------------------------------------

@pytest.mark.parametrize("dialect, backticks", [
    ("BigQuery", True), ("bigquery", True), ("", True), ("oracle", True), ("generic", True), ("duckdb", True),
    ("Databricks", True), ("snowflake", True), ("clickhouse", True),
    ("postgresql", False), ("postgres", False), ("tsql", False), ("MSSQL", False), ("sqlserver", False),
])
def test_backtick_identifiers(dialect, backticks):
    assert native.lint_backtick_identifiers(dialect) is backticks


def test_backtick_identifiers_argument():
    with pytest.raises(TypeError):
        native.lint_backtick_identifiers(None)
