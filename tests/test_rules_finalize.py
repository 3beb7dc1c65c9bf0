"""The rule lifecycle through finalize_rule_findings_json: rule exceptions,
rule ignores, stale exceptions and the report order.

Cases are data (tests/rules/finalize_cases.jsonl): the project files to
create, exceptions as [rule, path], ignores as [rules, paths, selectors?],
the evaluated codes, findings as [code, path, line, column, unevaluated?],
and either the remaining findings in order or the exact error text. Every
case runs in a project folder of its own under the test's temporary folder.
"""
import json
import pathlib

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = [json.loads(line) for line in (ROOT / "tests/rules/finalize_cases.jsonl").read_text().splitlines()
         if line.strip()]


def fault(code, path, line, column, unevaluated=False):
    f = {"code": code, "path": path, "line": line, "column": column, "message": f"{code} here",
         "remediation": "fix it"}
    if unevaluated:
        f = {"unevaluated": True, **f}
    return f


def config_of(case):
    ignores = []
    for entry in case.get("ignores", []):
        rules, paths, *selectors = entry
        ignores.append({"rules": rules, "paths": paths, "reason": "legacy",
                        "selectors": selectors[0] if selectors else []})
    return {"rule_exceptions": [{"rule": r, "path": p, "reason": "reviewed"} for r, p in case.get("exceptions", [])],
            "rule_ignores": ignores}


def finalize(project, case, **changes):
    request = {"version": 1, "project_dir": str(project), "config": config_of(case),
               "evaluated_codes": case.get("evaluated", []), "findings": [fault(*f) for f in case["findings"]]}
    request.update(changes)
    return native.finalize_rule_findings_json(json.dumps(request))


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_finalize(case, tmp_path):
    project = tmp_path / "project"
    project.mkdir()
    for f in case.get("files", []):
        (project / f).parent.mkdir(parents=True, exist_ok=True)
        (project / f).write_text("select 1\n")
    if "error" in case:
        with pytest.raises(ValueError) as err:
            finalize(project, case)
        assert str(err.value) == case["error"]
    else:
        assert json.loads(finalize(project, case)) == [fault(*f) for f in case["expect"]]


def test_answer_form(tmp_path):
    case = {"findings": [["VNTRSQL001", "a.sql", 2, 3, True]]}
    assert finalize(tmp_path, case) == ('[{"unevaluated":true,"code":"VNTRSQL001","path":"a.sql","line":2,'
                                        '"column":3,"message":"VNTRSQL001 here","remediation":"fix it"}]')
    assert finalize(tmp_path, {"findings": []}) == "[]"


def test_exception_through_a_link_to_a_file(tmp_path):
    (tmp_path / "real.sql").write_text("select 1\n")
    (tmp_path / "linked.sql").symlink_to(tmp_path / "real.sql")
    (tmp_path / "dangling.sql").symlink_to(tmp_path / "gone.sql")
    case = {"exceptions": [["VNTRSQL001", "linked.sql"]], "findings": [["VNTRSQL001", "linked.sql", 1, 1]]}
    assert json.loads(finalize(tmp_path, case)) == []
    case = {"exceptions": [["VNTRSQL001", "dangling.sql"]], "findings": []}
    with pytest.raises(ValueError, match="^rule exception path does not exist: dangling.sql$"):
        finalize(tmp_path, case)


@pytest.mark.parametrize("text, message", [
    ("[]", "invalid findings request: "),
    ('{"version":1,"project_dir":".","config":{},"evaluated_codes":[]}', "invalid findings request: "),
    ('{"version":1,"project_dir":".","config":{},"evaluated_codes":[],"findings":[],"x":1}',
     "invalid findings request: "),
    ('{"version":1,"project_dir":".","config":{},"evaluated_codes":[],"findings":[{"code":"VNTRSQL001"}]}',
     "invalid findings request: "),
    ('{"version":3,"project_dir":".","config":{},"evaluated_codes":[],"findings":[]}',
     "unsupported rules native API version 3; expected 1"),
    ('{"version":1,"project_dir":".","config":{"select":["vntr"]},"evaluated_codes":[],"findings":[]}',
     "malformed rule selector: vntr"),
])
def test_request_errors(text, message):
    with pytest.raises(ValueError) as err:
        native.finalize_rule_findings_json(text)
    if message.endswith(": "):
        assert str(err.value).startswith(message) and len(str(err.value)) > len(message)
    else:
        assert str(err.value) == message
