"""The project and model rules through evaluate_json, as data: every case in
tests/rules/project_rule_cases.toml is a small project written to a
temporary folder, and the findings the selected rules must give."""
import json
import pathlib
import tomllib

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = tomllib.loads((ROOT / "tests/rules/project_rule_cases.toml").read_text())["case"]
CATALOGUE = {rule["code"]: rule for rule in
             tomllib.loads((ROOT / "native/services/rules/builtin_rules.toml").read_text())["rule"]}
UNEVALUATED_REMEDIATION = "Use supported SQL, disable SQL analysis, or explicitly ignore the affected Rule."


def model_record(spec):
    record = {"name": spec["name"], "relative_path": spec.get("path", f"models/{spec['name']}.sql"),
              "query_sql": spec.get("sql", "select 1 as id"), "authored_sql": spec.get("sql", "select 1 as id")}
    for key in ("config", "authored_config_keys", "logical_schema", "sql_analysis_disabled"):
        if key in spec:
            record[key] = spec[key]
    if "references" in spec:
        record["references"] = [{"ref_kind": kind, "ref_name": name} for kind, name in spec["references"]]
    return record


def expected_finding(case_models, finding):
    code = finding["code"]
    path = finding.get("path") or case_models[finding["model"]]["relative_path"]
    if "unevaluated" in finding:
        return {"code": code, "path": path, "line": 1, "column": 1, "unevaluated": True,
                "message": f"Rule {code} could not be evaluated: could not parse {path} for rules: "
                           + finding["unevaluated"],
                "remediation": UNEVALUATED_REMEDIATION}
    return {"code": code, "path": path, "line": finding.get("line", 1), "column": finding.get("column", 1),
            "unevaluated": False, "message": finding.get("message", CATALOGUE[code]["message"]),
            "remediation": finding.get("remediation", CATALOGUE[code]["remediation"])}


def declaration_record(index, spec):
    """A scope-index declaration: path, kind (default macro), scope (default
    global), role, role_root, bucket_path."""
    record = {"identity": f"d{index}", "kind": spec.get("kind", "macro"), "name": f"d{index}", "path": spec["path"],
              "line": 1, "column": 1, "scope": spec.get("scope", "global"), "ownership_root": "",
              "metadata": {}}
    for key in ("role", "role_root", "bucket_path"):
        if key in spec:
            record[key] = spec[key]
    return record


def scope_index(declarations):
    return {"schema_version": 3, "ownership_roots": [], "resources": [],
            "declarations": [declaration_record(i, d) for i, d in enumerate(declarations)],
            "usages": [], "grants": [], "visibility": [], "inaccessible": [], "diagnostics": [], "complete": True,
            "completeness": {key: True for key in ("discovery", "static_visibility", "runtime_usage",
                                                   "relationships", "placement", "promotion_impact")}}


def order(findings):
    return sorted(findings, key=lambda f: (f["path"], f["line"], f["column"], f["code"], f["message"]))


def evaluate(root, case):
    models = [model_record(m) for m in case.get("models", [])]
    root.mkdir()
    (root / "vantrel_project.toml").write_text("[rules]\n")
    for m in models:
        path = root / m["relative_path"]
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(m["query_sql"])
    config = {"select": case["select"], "cache": {"enabled": False}, **case.get("config", {})}
    request = {"version": 1, "project_dir": str(root), "dialect": "postgres", "config": config, "models": models}
    if "declarations" in case:
        request["scope_index"] = scope_index(case["declarations"])
    return models, json.loads(native.evaluate_json(json.dumps(request)))


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_project_rule_case(tmp_path, case):
    models, got = evaluate(tmp_path / "project", case)
    by_name = {m["name"]: m for m in models}
    want = [expected_finding(by_name, f) for f in case["findings"]]
    faults = [{**f, "unevaluated": f.get("unevaluated", False)} for f in got["faults"]]
    assert order(faults) == order(want)
