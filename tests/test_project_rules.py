"""The project and model rules through evaluate_json, as data: every case in
tests/rules/project_rule_cases.toml is a small project written to a
temporary folder, and the findings the selected rules must give."""
import json
import pathlib
import sys
import tomllib

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = tomllib.loads((ROOT / "tests/rules/project_rule_cases.toml").read_text())["case"]
CATALOGUE = {rule["code"]: rule for rule in
             tomllib.loads((ROOT / "native/services/rules/builtin_rules.toml").read_text())["rule"]}


def catalogue_remediation(code):
    """The remediation a finding carries: the catalogue text, followed by the
    rule's guidance texts when it has them, each after a blank line."""
    rule = CATALOGUE[code]
    parts = [rule["remediation"]] + [rule[k] for k in ("good_example", "anti_tautology", "mutation_check") if k in rule]
    return "\n\n".join(parts)


UNEVALUATED_REMEDIATION = "Use supported SQL, disable SQL analysis, or explicitly ignore the affected Rule."


def model_record(spec):
    sql = spec.get("sql", "select 1 as id")
    record = {"name": spec["name"], "relative_path": spec.get("path", f"models/{spec['name']}.sql"),
              "query_sql": sql, "authored_sql": spec.get("authored", sql)}
    for key in ("config", "authored_config_keys", "logical_schema", "sql_analysis_disabled", "declared_audit_count",
                "columns", "dynamic_columns", "dynamic_columns_proven", "bare_dynamic_pivot", "enum_columns",
                "enum_declarations", "targeting_test_count"):
        if key in spec:
            record[key] = spec[key]
    if "references" in spec:
        record["references"] = [{"ref_kind": kind, "ref_name": name} for kind, name in spec["references"]]
    return record


def expected_finding(case_models, finding):
    code = finding["code"]
    path = finding.get("path") or case_models[finding["model"]]["relative_path"]
    if finding.get("unevaluated") is True:
        return {"code": code, "path": path, "line": 1, "column": 1, "unevaluated": True,
                "message": finding["message"], "remediation": finding["remediation"]}
    if "unevaluated" in finding:
        return {"code": code, "path": path, "line": 1, "column": 1, "unevaluated": True,
                "message": f"Rule {code} could not be evaluated: could not parse {path} for rules: "
                           + finding["unevaluated"],
                "remediation": UNEVALUATED_REMEDIATION}
    return {"code": code, "path": path, "line": finding.get("line", 1), "column": finding.get("column", 1),
            "unevaluated": False, "message": finding.get("message", CATALOGUE[code]["message"]),
            "remediation": finding.get("remediation", catalogue_remediation(code))}


def declaration_record(index, spec):
    """A scope-index declaration: path, kind (default macro), scope (default
    global), role, role_root, bucket_path."""
    record = {"identity": f"d{index}", "kind": spec.get("kind", "macro"), "name": spec.get("name", f"d{index}"),
              "path": spec["path"], "line": 1, "column": 1, "scope": spec.get("scope", "global"),
              "ownership_root": spec.get("ownership_root", ""), "metadata": {}}
    for key in ("role", "role_root", "bucket_path", "owning_path"):
        if key in spec:
            record[key] = spec[key]
    return record


def resource_record(index, spec):
    """A scope-index resource: kind (default model), name, path, root."""
    return {"identity": f"r{index}", "kind": spec.get("kind", "model"), "name": spec["name"], "path": spec["path"],
            "ownership_root": spec.get("root", "models")}


def sql_test_record(spec):
    """An SQL test: path, root (tests/unit), block (0), name, explicit_name,
    parent_name, case_name, mode (model), targets, tested ([kind, name]),
    authored_ctes, expected_ctes, assertion_ctes ([name, sql])."""
    record = {"source_path": spec["path"], "ownership_root": spec.get("root", "tests/unit"),
              "block_index": spec.get("block", 0), "name": spec.get("name", "t"),
              "explicit_name": spec.get("explicit_name"), "mode": spec.get("mode", "model"),
              "expected_model_names": [], "assertion_names": [], "assertion_target_model_names": [],
              "target_model_names": spec.get("targets", []),
              "tested_resources": [{"kind": k, "name": n} for k, n in spec.get("tested", [])]}
    for key in ("parent_name", "case_name", "has_macro_mocks", "has_model_query_overrides"):
        if key in spec:
            record[key] = spec[key]
    for key in ("authored_ctes", "expected_ctes", "assertion_ctes"):
        record[key] = [{"name": name, "sql": sql} for name, sql in spec.get(key, [])]
    return record


def custom_rule_record(rule):
    """A custom rule: code, test_case_count, source, source_line, source_column."""
    record = {"code": rule["code"], "family": "acme", "slug": rule["code"].lower(), "message": "acme rule",
              "remediation": "fix", "enabled_by_default": True, "implementation_fingerprint": "1",
              "test_case_count": rule.get("test_case_count", 0)}
    for key in ("source", "source_line", "source_column"):
        if key in rule:
            record[key] = rule[key]
    return record


def scenario_record(spec):
    return {"source_path": spec["path"], "ownership_root": spec.get("root", "tests/scenarios"), "name": "s",
            "description": spec.get("description"), "expected_model_names": [], "assertion_names": [],
            "assertion_target_model_names": [], "target_model_names": []}


def scope_index(declarations, resources=()):
    return {"schema_version": 3, "ownership_roots": [],
            "resources": [resource_record(i, r) for i, r in enumerate(resources)],
            "declarations": [declaration_record(i, d) for i, d in enumerate(declarations)],
            "usages": [], "grants": [], "visibility": [], "inaccessible": [], "diagnostics": [], "complete": True,
            "completeness": {key: True for key in ("discovery", "static_visibility", "runtime_usage",
                                                   "relationships", "placement", "promotion_impact")}}


def order(findings):
    return sorted(findings, key=lambda f: (f["path"], f["line"], f["column"], f["code"], f["message"]))


def evaluate(root, case):
    models = [model_record(m) for m in case.get("models", [])]
    root.mkdir(exist_ok=True)
    (root / "vantrel_project.toml").write_text("[rules]\n")
    for m in models:
        path = root / m["relative_path"]
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(m["query_sql"])
    config = {"select": case["select"], "cache": {"enabled": False}, **case.get("config", {})}
    request = {"version": 1, "project_dir": str(root), "dialect": "postgres", "config": config, "models": models}
    if "declarations" in case or "resources" in case:
        request["scope_index"] = scope_index(case.get("declarations", []), case.get("resources", []))
    for key in ("public_enums", "public_constants"):
        if key in case:
            request[key] = case[key]
    if "custom_rules" in case:
        # Selected custom rules run through the test host, which reports
        # nothing for a project without models.
        request["custom_rules"] = [custom_rule_record(r) for r in case["custom_rules"]]
        request["custom_host"] = {"program": sys.executable, "arguments": [str(ROOT / "tests/rules/custom_host.py")],
                                  "timeout_millis": 20000, "runtime_version": "1.0", "payload": {}}
    request["sql_tests"] = [sql_test_record(t) for t in case.get("sql_tests", [])]
    request["sql_scenarios"] = [scenario_record(t) for t in case.get("scenarios", [])]
    return models, json.loads(native.evaluate_json(json.dumps(request)))


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_project_rule_case(tmp_path, case):
    models, got = evaluate(tmp_path / "project", case)
    by_name = {m["name"]: m for m in models}
    want = [expected_finding(by_name, f) for f in case["findings"]]
    faults = [{**f, "unevaluated": f.get("unevaluated", False)} for f in got["faults"]]
    assert order(faults) == order(want)


# ---- a realistic project: three domains, four layers -------------------------

BUILT_RULES = ["VNTRMODEL101", "VNTRMODEL103", "VNTRGRAPH102", "VNTRTEST201", "VNTRMODEL104", "VNTRGRAPH101", "VNTRPROJECT101", "VNTRPROJECT102", "VNTRPROJECT103",
               "VNTRPROJECT104", "VNTRPROJECT105", "VNTRPROJECT106", "VNTRPROJECT201", "VNTRPROJECT202",
               "VNTRPROJECT203", "VNTRPROJECT204", "VNTRCONTRACT101", "VNTRDECLARATION302", "VNTRDECLARATION303",
               "VNTRDECLARATION304", "VNTRDECLARATION305", "VNTRDECLARATION306",
               "VNTRDECLARATION101", "VNTRDECLARATION102", "VNTRDECLARATION201", "VNTRDECLARATION301",
               "VNTRCONTRACT105", "VNTRTEST202", "VNTRTEST203"]
LAYERS = [("stg", "staging", "staging", ["orders", "customers", "payments"]),
          ("int_clean", "intermediate/clean", "intermediate", ["orders", "customers"]),
          ("int_enriched", "intermediate/enriched", "intermediate", ["order_facts"]),
          ("mart", "mart", "mart", ["daily_revenue", "customer_summary", "open_orders", "kpis"])]
SQL = """with orders as (
    select * from __ref('{upstream}')
)
select order_id, customer_id, amount
from orders
where amount > 0
"""


def realistic_models():
    """Thirty conforming models, each reading the layer before it, then the
    faults planted below."""
    models = {}
    for domain in ("sales", "finance", "ops"):
        previous = None
        for layer, folder, schema, entities in LAYERS:
            for entity in entities:
                name = f"{domain}__{layer}__{entity}"
                upstream = previous or f"{domain}_erp"
                references = [["ref", previous]] if previous else [["source", "erp"]]
                models[name] = {"name": name, "path": f"models/{domain}/{folder}/{name}.sql",
                                "sql": SQL.format(upstream=upstream), "references": references,
                                "config": {"materialized": "table", "contract": "enforced"},
                                "authored_config_keys": ["materialized", "contract"], "logical_schema": schema,
                                "declared_audit_count": 1, "targeting_test_count": 1}
            previous = f"{domain}__{layer}__{entities[0]}"
    return models


def test_realistic_project(tmp_path):
    models = realistic_models()
    models["finance__stg__payments"]["references"].append(["ref", "finance__int_clean__orders"])
    models["ops__mart__kpis"]["config"]["materialized"] = "view"
    models["sales__mart__open_orders"]["config"]["schema"] = "reporting"
    models["sales__mart__open_orders"]["authored_config_keys"].append("schema")
    models["finance__int_clean__customers"]["path"] = \
        "models/finance/intermediate/enriched/finance__int_clean__customers.sql"
    legacy = models.pop("ops__stg__orders")
    models["ops__stg__orders__legacy"] = {**legacy, "name": "ops__stg__orders__legacy",
                                          "path": "models/ops/staging/ops__stg__orders__legacy.sql"}
    del models["sales__mart__customer_summary"]["config"]["contract"]
    models["finance__mart__daily_revenue"]["logical_schema"] = "staging"
    models["ops__mart__open_orders"]["references"].append(["ref", "legacy_orders"])
    models["sales__mart__daily_revenue"]["sql"] = "select 1; select 2"
    models["ops__int_enriched__order_facts"]["sql"] = \
        "with orders as (\n    select * from __ref('ops__int_clean__orders') where amount > 0\n)\nselect order_id from orders\n"
    models["finance__mart__kpis"]["sql"] += "union all (select order_id, customer_id, amount from finance_raw.orders)\n"
    models["ops__mart__customer_summary"]["declared_audit_count"] = 0
    models["sales__int_clean__customers"]["targeting_test_count"] = 0
    models["sales__mart__kpis"]["columns"] = [{"name": "amount", "type": "DECIMAL(12,2)"}]
    models["finance__mart__open_orders"]["sql"] = SQL.format(upstream="finance__int_enriched__order_facts") \
        .replace("amount > 0", "amount > 250")
    models["sales__stg__refunds"] = {"name": "sales__stg__refunds",
                                     "path": "models/sales/staging/eu/de/sales__stg__refunds.sql",
                                     "references": [["source", "crm"]], "logical_schema": "staging",
                                     "config": {"materialized": "table", "contract": "enforced"},
                                     "declared_audit_count": 2, "targeting_test_count": 1}
    case = {"select": BUILT_RULES, "models": list(models.values()),
            "config": {"domains": ["sales", "finance", "ops"], "approved_source_tokens": ["erp", "crm"]}}
    assert len(case["models"]) == 31
    records, got = evaluate(tmp_path / "project", case)
    by_name = {m["name"]: m for m in records}
    unparsed = "could not parse models/sales/mart/sales__mart__daily_revenue.sql for rules: expected one statement"
    want = [
        {"code": "VNTRGRAPH101", "model": "finance__stg__payments",
         "message": "internal stg model finance__stg__payments depends on later internal int_clean model "
                    "finance__int_clean__orders",
         "remediation": "Keep the consumer in its semantic layer. Move the required logic into the same or an "
                        "earlier internal layer, or expose it through an approved published mart interface. For "
                        "temporary debt, configure this exact consumer/dependency edge with a reason; do not rename "
                        "or move the consumer merely to satisfy this rule."},
        {"code": "VNTRMODEL103", "model": "ops__mart__kpis"},
        {"code": "VNTRGRAPH102", "model": "finance__mart__kpis", "line": 7, "column": 54,
         "message": 'raw qualified table "finance_raw.orders" bypasses the Vantrel graph'},
        {"code": "VNTRTEST201", "model": "ops__mart__customer_summary",
         "message": 'model "ops__mart__customer_summary" has 0 audits; 1 required'},
        {"code": "VNTRMODEL101", "model": "ops__int_enriched__order_facts", "line": 1, "column": 6,
         "message": 'import CTE "orders" contains transformation logic'},
        {"code": "VNTRMODEL104", "model": "sales__mart__open_orders",
         "message": "model declares schema reporting explicitly; model schemas must come from path defaults"},
        {"code": "VNTRPROJECT102", "model": "finance__int_clean__customers",
         "message": "int_clean model finance__int_clean__customers must keep layer folder intermediate/clean "
                    "contiguous",
         "remediation": "Move the model to models/finance/intermediate/clean/enriched/"
                        "finance__int_clean__customers.sql; preserve subject folders outside intermediate/clean. "
                        "Use rules.layout with VNTRPROJECT201-204 to enforce domain and subdomain ordering."},
        {"code": "VNTRPROJECT105", "model": "finance__int_clean__customers",
         "message": "model finance__int_clean__customers declares layer int_clean but is stored under "
                    "intermediate/enriched; expected canonical folder intermediate/clean"},
        {"code": "VNTRPROJECT103", "model": "ops__stg__orders__legacy",
         "message": 'model "ops__stg__orders__legacy" uses unapproved source token "legacy"',
         "remediation": 'Rename the source suffix to an approved token. The current value is [rules] '
                        'approved_source_tokens = ["erp", "crm"]. To approve this token, set this in '
                        'vantrel_project.toml:\n            [rules]\n'
                        '            approved_source_tokens = ["erp", "crm", "legacy"]'},
        {"code": "VNTRCONTRACT101", "model": "sales__mart__customer_summary"},
        {"code": "VNTRTEST202", "model": "sales__int_clean__customers",
         "message": 'model "sales__int_clean__customers" has 0 tests; 1 required'},
        {"code": "VNTRCONTRACT105", "model": "sales__mart__kpis", "line": 4, "column": 31,
         "message": "output amount is a passthrough whose type is not proven against the declared contract; "
                    "declared type is DECIMAL(12,2)",
         "remediation": "Wrap the complete expression in CAST(... AS DECIMAL(12,2)) or establish that exact type on "
                        "a direct upstream column."},
        {"code": "VNTRDECLARATION102", "model": "finance__mart__open_orders", "line": 6, "column": 7,
         "message": "non-canonical numeric comparison: amount > 250"},
        {"code": "VNTRPROJECT106", "model": "finance__mart__daily_revenue",
         "message": "model finance__mart__daily_revenue resolves to schema staging, but layer mart requires "
                    "schema mart"},
        {"code": "VNTRPROJECT104", "model": "ops__mart__open_orders",
         "message": 'reference "legacy_orders" does not follow Rules model grammar',
         "remediation": "Rename the referenced model to <domain>__<layer>__<entity>[__<source>] and update this "
                        "__ref at the current model path."},
        {"code": "VNTRPROJECT203", "model": "sales__stg__refunds",
         "message": "domain sales level staging has ownership depth 2; configured maximum is 1",
         "remediation": "Flatten this path beneath sales/staging, or promote part of it into the domain root. To "
                        "allow this depth (the current value is 1), set this in vantrel_project.toml:\n"
                        "            [rules.thresholds]\n            max_subdomain_depth = 2"},
        {"code": "VNTRPROJECT202", "model": "sales__stg__orders",
         "message": "owner sales/staging mixes direct model models/sales/staging/sales__stg__orders.sql with "
                    "child-owned model models/sales/staging/eu/de/sales__stg__refunds.sql",
         "remediation": "Keep this owner as a leaf and flatten its child models, or move every direct model into a "
                        "meaningfully named child owner."},
    ] + [{"code": code, "model": "sales__mart__daily_revenue", "unevaluated": unparsed.split(": ", 1)[1]}
         for code in ("VNTRCONTRACT101", "VNTRCONTRACT105", "VNTRDECLARATION101", "VNTRDECLARATION102", "VNTRGRAPH102", "VNTRMODEL101", "VNTRMODEL103", "VNTRMODEL104", "VNTRPROJECT101", "VNTRPROJECT102",
                      "VNTRPROJECT103", "VNTRPROJECT104", "VNTRPROJECT105", "VNTRPROJECT106", "VNTRTEST201", "VNTRTEST202")]
    faults = [{**f, "unevaluated": f.get("unevaluated", False)} for f in got["faults"]]
    assert order(faults) == order([expected_finding(by_name, f) for f in want])
    assert got["evaluated_models"] == 31



def test_cached_test_minimum_follows_the_fixtures(tmp_path):
    """The unit-test minimum of a cached model changes when one of its tests
    stops being empty-input-only: the marks are part of the model's facts."""
    case = {"select": ["VNTRTEST202"], "config": {"cache": {"enabled": True}},
            "models": [{"name": "sales__mart__orders", "targeting_test_count": 1}],
            "sql_tests": [{"path": "tests/unit/a.sql", "name": "a", "targets": ["sales__mart__orders"],
                           "authored_ctes": [["__ref__x", "SELECT * FROM __empty_fixture()"]],
                           "expected_ctes": [["__expected__m", "SELECT 1 AS id LIMIT 0"]]}]}
    root = tmp_path / "project"
    _, first = evaluate(root, case)
    assert [f["message"] for f in first["faults"]] == [
        'model "sales__mart__orders" has 0 tests; 1 required (1 empty-input-only test not counted; see VNTRTEST203)']
    assert (first["cache_hits"], first["cache_misses"]) == (0, 1)
    case["sql_tests"][0]["expected_ctes"] = [["__expected__m", "SELECT 1 AS id"]]
    _, second = evaluate(root, case)
    assert (second["faults"], second["cache_hits"], second["cache_misses"]) == ([], 0, 1)
    _, third = evaluate(root, case)
    assert (third["faults"], third["cache_hits"], third["cache_misses"]) == ([], 1, 0)
