"""The guide (docs/guide.md) against examples/project and the module: the
fragments it quotes are in the project's files; the project follows the rules
it describes but for the faults its README lists; its unit tests pass in
DuckDB with the source mocks named as the guide says; and the guide's tables
(layers and folders, the default lint rules) are what the module does."""
import json
import pathlib
import re
import sys

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "examples"))
import project_files as pf  # noqa: E402

GUIDE = (ROOT / "docs" / "guide.md").read_text(encoding="utf-8")
README = (pf.PROJECT / "README.md").read_text(encoding="utf-8")


def quoted_fragments():
    return re.findall(r"From `(examples/project/[^`]+)`:\n\n```\w*\n(.*?)```", GUIDE, re.S)


@pytest.mark.parametrize("path,fragment", quoted_fragments(), ids=[p for p, _ in quoted_fragments()])
def test_quoted_fragments_are_in_the_project(path, fragment):
    assert fragment in (ROOT / path).read_text(encoding="utf-8")


def test_the_guide_quotes_a_model_a_test_and_the_project_file():
    paths = {p for p, _ in quoted_fragments()}
    assert any(p.startswith("examples/project/models/") for p in paths)
    assert any(p.startswith("examples/project/tests/unit/") for p in paths)
    assert "examples/project/vantrel_project.toml" in paths


def table_rows(text, heading):
    """The body rows of the first table at or after a heading (or a table's
    own header line), as lists of cells."""
    lines = text[text.index(heading):].splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("|"))
    rows = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip() for c in line.strip().strip("|").split("|")])
    return rows[2:]


def planted_faults():
    return {(row[0].strip("`"), row[1].split()[0].strip("`")) for row in table_rows(README, "## Planted faults")}


def project_findings():
    """(file, code) of every finding of the default rules and the default lint
    rules over the project's models."""
    answer = json.loads(native.evaluate_json(json.dumps(pf.evaluation_request(cache=False))))
    found = {(f["path"], f["code"]) for f in answer["faults"]}
    for model in pf.models():
        request, _ = pf.lint_request(model)
        lint = json.loads(native.lint_sql_json(json.dumps(request)))
        found |= {(model.relative_path, d["code"]) for d in lint["diagnostics"]}
    return answer, found


def test_the_project_selects_every_default_rule_and_evaluates_every_model():
    config = json.loads(native.load_config_json(str(pf.PROJECT)))
    assert config["select"] == ["VNTR"]
    selected = json.loads(native.selected_codes_json(json.dumps({"version": 1, "config": config, "custom_rules": []})))
    catalogue = json.loads(native.catalogue_json())["rules"]
    assert selected == [r["code"] for r in catalogue if r["enabled_by_default"]]
    answer, _ = project_findings()
    assert answer["evaluated_models"] == len(pf.models()) == 3
    assert not any(f.get("unevaluated") for f in answer["faults"])


def test_the_project_has_exactly_its_planted_faults():
    _, found = project_findings()
    planted = planted_faults()
    assert planted, "the README lists the planted faults"
    assert found == planted
    # The guide names them too.
    for path, code in planted:
        assert f"`{code}`" in GUIDE.split("## The example's planted faults")[1]
        assert f"`{path}`" in GUIDE.split("## The example's planted faults")[1]


def test_the_planted_lint_fault_is_the_comparison_with_null():
    model = next(m for m in pf.models() if m.name == "sales__mart__full_price_orders")
    request, _ = pf.lint_request(model)
    [finding] = json.loads(native.lint_sql_json(json.dumps(request)))["diagnostics"]
    assert request["sql"][finding["start"]:finding["end"]] == "="
    assert finding["fix"]["replacement"] == "IS"


def test_project_models_follow_the_naming_grammar_and_layer_folders():
    folders = {}
    for layers, folder in table_rows(GUIDE, "| layer | folder |"):
        for layer in re.findall(r"`([a-z_]+)`", layers):
            folders[layer] = folder.strip("`")
    domains = json.loads(native.load_config_json(str(pf.PROJECT)))["domains"]
    for model in pf.models():
        domain, layer, entity = model.name.split("__")
        assert domain in domains and re.fullmatch(r"[a-z][a-z0-9_]*", entity)
        assert model.relative_path == f"models/{domain}/{folders[layer]}/{model.name}.sql"


def layer_request(name, path, materialized):
    query = "WITH src AS (SELECT * FROM __source('raw.orders'))\nSELECT order_id FROM src"
    config = json.loads(native.load_config_json(str(pf.PROJECT)))
    config.update(select=["VNTRPROJECT101", "VNTRPROJECT105", "VNTRPROJECT201", "VNTRMODEL103"],
                  cache={"enabled": False})
    model = {"name": name, "relative_path": path, "query_sql": query, "authored_sql": query,
             "config": {"materialized": materialized}}
    return {"version": 1, "dialect": "duckdb", "config": config, "models": [model]}


def layer_cases():
    for layers, folder in table_rows(GUIDE, "| layer | folder |"):
        for layer in re.findall(r"`([a-z_]+)`", layers):
            yield pytest.param(layer, folder.strip("`"), id=layer)


@pytest.mark.parametrize("layer,folder", list(layer_cases()))
def test_each_layer_of_the_guide_lives_in_its_folder(layer, folder):
    name = f"sales__{layer}__orders"
    materialized = "view" if layer.endswith("_v") else "table"
    ok = json.loads(native.evaluate_json(json.dumps(layer_request(name, f"models/sales/{folder}/{name}.sql",
                                                                  materialized))))
    assert ok["faults"] == []
    elsewhere = "mart" if folder != "mart" else "staging"
    moved = json.loads(native.evaluate_json(json.dumps(layer_request(name, f"models/sales/{elsewhere}/{name}.sql",
                                                                     materialized))))
    assert "VNTRPROJECT105" in {f["code"] for f in moved["faults"]}
    # The view marker and the materialization must agree.
    other = "table" if materialized == "view" else "view"
    mismatched = json.loads(native.evaluate_json(json.dumps(layer_request(name, f"models/sales/{folder}/{name}.sql",
                                                                          other))))
    assert {f["code"] for f in mismatched["faults"]} == {"VNTRMODEL103"}


def test_the_quoted_header_reads_as_the_guide_says():
    model = next(m for m in pf.models() if m.name == "sales__stg__orders")
    [(value, spans, error)] = native.parse_model_headers([model.header])
    assert error is None
    assert value["materialized"] == ("word", "table") and value["contract"] == ("word", "enforced")
    assert value["columns"]["amount"] == {"type": "DECIMAL(12,2)"}
    assert [name for name, _, _ in spans] == ["order_id", "customer_id", "customer_name", "amount", "discount"]
    assert [model.header[pos:pos + length] for name, pos, length in spans] == [name for name, _, _ in spans]


def test_project_variables_are_substituted_outside_comments():
    model = next(m for m in pf.models() if m.name == "sales__mart__order_totals")
    [(status, text)] = native.substitute_static_project_vars([model.query + "\n-- @@vat_rate"], pf.variables())
    assert status == 1
    assert "CAST(amount * 1.2 AS DECIMAL(12, 2)) AS gross_amount" in text and text.endswith("-- @@vat_rate")
    assert native.substitute_static_project_vars(["SELECT @@unknown_var"], pf.variables()) == [(2, None)]


def model_payload(extracted, renamed=None):
    """What planning reads of an extracted model test; `renamed` maps a mock's
    name to another."""
    renamed = renamed or {}
    authored = [{"name": renamed.get(n, n), "sqlBody": sql} for n, sql in extracted["authored"]
                if renamed.get(n, n) is not None]
    return {"kind": "model", "authoredCtes": authored,
            "expectedCtes": [{"name": n, "sqlBody": sql} for n, sql in extracted["expected"]],
            "expectedModelNames": extracted["expectedModels"]}


def plan(test, renamed=None):
    models = []
    for m in pf.models():
        [(_, text)] = native.substitute_static_project_vars([m.query], pf.variables())
        query = re.sub(r"__(ref|source)\('([^']*)'\)", r'__\1("\2")', text or m.query)
        models.append({"name": m.name, "querySql": query, "modelDependencies": re.findall(r"__ref\('([^']*)'\)", m.query)})
    request = {"models": models, "sqlAnalysisDialect": pf.dialect(),
               "tests": [{"name": test.settings["name"], "fileLabel": test.relative_path,
                          "payload": model_payload(test.payload, renamed)}]}
    return json.loads(native.plan_and_render_sql_tests_json(json.dumps(request)))["artifacts"][0]


def test_unit_tests_sit_in_mirrored_folders_under_their_names():
    for test in pf.unit_tests():
        [model] = test.payload["expectedModels"]
        behavior = test.settings["name"].split(f"{model}__", 1)[1]
        folder = next(m for m in pf.models() if m.name == model).path.parent.relative_to(pf.PROJECT / "models")
        assert test.relative_path == f"tests/unit/{folder}/test_{model}__{behavior}.sql"


@pytest.mark.parametrize("test", pf.unit_tests(), ids=lambda t: t.path.stem)
def test_the_project_unit_tests_pass_in_duckdb(test):
    duckdb = pytest.importorskip("duckdb")
    artifact = plan(test)
    assert artifact["warnings"] == []
    rows = duckdb.connect().execute(artifact["sql"]).fetchall()
    assert rows and all(r[4] == 0 and r[5] == 0 for r in rows), rows


SOURCE_TEST = next(t for t in pf.unit_tests() if t.payload["mockSources"])


def extracted(sql, label):
    [payload] = json.loads(native.extract_sql_tests_json(json.dumps(
        {"tests": [{"sql": sql, "fileLabel": label, "mode": "model"}]})))
    return payload


def test_a_source_in_a_schema_is_mocked_with_its_dots_as_double_underscores():
    duckdb = pytest.importorskip("duckdb")
    model = next(m for m in pf.models() if m.name in SOURCE_TEST.payload["expectedModels"])
    sources = [first for kind, first, _, _ in native.extract_static_sql_references(model.query) if kind == "source"]
    assert sources and all("." in s for s in sources)
    assert sorted(SOURCE_TEST.payload["mockSources"]) == sorted(s.replace(".", "__") for s in sources)
    # The quoted name with the dot, written in the test file, works too.
    sql = SOURCE_TEST.sql
    for s in sources:
        sql = sql.replace(f"__source__{s.replace('.', '__')} AS", f'"__source__{s}" AS')
    dotted = pf.UnitTest(SOURCE_TEST.path, SOURCE_TEST.settings, sql, extracted(sql, SOURCE_TEST.relative_path))
    assert sorted(dotted.payload["mockSources"]) == sorted(sources)
    artifact = plan(dotted)
    rows = duckdb.connect().execute(artifact["sql"]).fetchall()
    assert rows and all(r[4] == 0 and r[5] == 0 for r in rows), rows
    # Without a mock, the source has nothing to read: planning says so.
    first = f"__source__{sources[0].replace('.', '__')}"
    unmocked = plan(SOURCE_TEST, {first: None})
    assert any(sources[0] in w["message"] for w in unmocked["warnings"]), unmocked["warnings"]


# A statement that each rule finds, when it is selected.
LINT_TRIGGERS = [
    ("VNTRSQL001", "SELECT a FROM t WHERE a = NULL"),
    ("VNTRSQL002", "SELECT t.a FROM t, u"),
    ("VNTRSQL003", "SELECT t.a FROM t JOIN u ON 1 = 1"),
    ("VNTRSQL004", "SELECT a FROM t LIMIT 5"),
    ("VNTRSQL005", "WITH x AS (SELECT 1 AS a) SELECT 2 AS b"),
    ("VNTRSQL006", "SELECT DISTINCT a FROM t GROUP BY a"),
    ("VNTRSQL007", "SELECT * FROM t UNION ALL SELECT * FROM u"),
    ("VNTRSQL008", "SELECT a FROM t UNION SELECT a FROM u"),
    ("VNTRSQL009", "SELECT x.a FROM t AS x JOIN u AS x ON x.a = x.b"),
    ("VNTRSQL010", "SELECT a AS c, b AS c FROM t"),
    ("VNTRSQL012", "SELECT CASE WHEN a > 1 THEN 1 ELSE NULL END AS c FROM t"),
    ("VNTRSQL017", "SELECT COUNT(1) AS n FROM t"),
    ("VNTRSQL018", "SELECT ROW_NUMBER() OVER () AS rn FROM t"),
    ("VNTRSQL019", "SELECT a FROM t WHERE a NOT IN (1, NULL)"),
    ("VNTRSQL020", "SELECT a FROM t UNION ALL SELECT a, b FROM u"),
    ("VNTRSQL025", "SELECT t.a FROM t JOIN u ON t.a = u.a"),
    ("VNTRSQL039", "SELECT s.a FROM (SELECT a FROM t) AS s"),
]
GUIDE_DEFAULTS = {row[0].strip("`"): row[1] for row in table_rows(GUIDE, "| code | message |")}


def lint_codes(sql, **selection):
    request = dict({"version": 1, "sql": sql, "dialect": "duckdb"}, **selection)
    return {d["code"] for d in json.loads(native.lint_sql_json(json.dumps(request)))["diagnostics"]}


@pytest.mark.parametrize("code,sql", LINT_TRIGGERS, ids=[c for c, _ in LINT_TRIGGERS])
def test_the_default_lint_rules_are_the_guides(code, sql):
    assert code in lint_codes(sql, enabled_rules=[code])
    assert (code in lint_codes(sql)) == (code in GUIDE_DEFAULTS)
    # Ignoring the rule takes it out of the default selection.
    assert code not in lint_codes(sql, ignored_rules=[code])


def test_the_guide_lists_13_default_rules_with_their_catalogue_messages():
    catalogue = {r["code"]: r["message"] for r in json.loads(native.catalogue_json())["rules"]}
    assert len(GUIDE_DEFAULTS) == 13
    assert {c: catalogue[c] for c in GUIDE_DEFAULTS} == GUIDE_DEFAULTS
    assert set(GUIDE_DEFAULTS) <= {c for c, _ in LINT_TRIGGERS}


def test_selectors_select_as_the_guide_says():
    long_literal = "SELECT '" + "x" * 101 + "' AS note"
    assert lint_codes(long_literal) == set()
    assert lint_codes(long_literal, enabled_rules=["VNTRSQL04"]) == {"VNTRSQL044"}
    assert lint_codes(long_literal, enabled_rules=["VNTRSQL04"], ignored_rules=["VNTRSQL044"]) == set()
    assert lint_codes("SELECT a FROM t WHERE a = NULL", enabled_rules=[]) == set()
    with pytest.raises(ValueError, match="unknown native lint rule 'vntrsql001'"):
        lint_codes("SELECT 1", enabled_rules=["vntrsql001"])
