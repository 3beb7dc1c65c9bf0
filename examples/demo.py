"""Shows, on the example project, every function of vantrel._native that
answers today, each with a line of what it tells the user; then what the
developer tool of the SQL library makes of the models.

Run by `make demo`. A function that lands adds its lines here
(tests/test_demo.py checks that every function of the module is shown).
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

PROJECT = ROOT / "examples" / "project"
TOOL = ROOT / "build" / "bin" / "varilex"

# What the tool hands over besides the files: the header written at the head
# of each model and the project's static variables.
HEADERS = {
    "stg_sales__orders": "materialized view, owner 'sales team',\n"
                         "columns (order_id (type BIGINT), amount (type DECIMAL(12, 2)))",
    "fct_sales__order_totals": "materialized table, tags [finance, daily],\n"
                               "post_hooks [sql('grant_select', role: 'analyst')]",
}
VARIABLES = [("vat_rate", "1.2")]
TOKEN_KINDS = {0: "end", 1: "word", 2: "quoted", 3: "punctuation"}
STATUS = {0: "unchanged", 1: "substituted", 2: "not static"}


def show(call, answer):
    print(f"  {call}\n      -> {answer}")


def header_value(value):
    """A header value as the user wrote it, roughly."""
    if isinstance(value, tuple) and value[0] == "word":
        return value[1]
    if isinstance(value, tuple) and value[0] in ("sql", "python"):
        name, options = value[1]
        return f"{value[0]} hook {name!r}" + (f" {options}" if options else "")
    if isinstance(value, list):
        return "[" + ", ".join(header_value(v) for v in value) + "]"
    if isinstance(value, dict):
        return "(" + ", ".join(f"{k} {header_value(v)}" for k, v in value.items()) + ")"
    return repr(value)


def show_configuration():
    print("== the project's configuration")
    config = json.loads(native.load_config_json(str(PROJECT)))
    layout = " > ".join(config["layout"]["levels"])
    cache = "on" if config["cache"]["enabled"] else "off"
    selected = ", ".join(config["select"]) or "every rule"
    show("load_config_json(project_dir)",
         f"[rules] checked and completed: {len(config)} settings; rules selected: {selected}; "
         f"layers {layout}; rules cache {cache}")
    try:
        native.load_config_json(str(PROJECT / "models"))
    except ValueError as e:
        show("load_config_json(a folder without a project file)", f"ValueError: {e}")


def show_model(model):
    name = model.stem
    sql = model.read_text()
    print(f"\n== {model.relative_to(PROJECT)}")
    refs = native.extract_static_sql_references(sql)
    if refs is None:
        show("extract_static_sql_references(sql)", "cannot be read without parsing")
    else:
        reads = ", ".join(f"{kind} {first}" for kind, first, _, _ in refs) or "nothing"
        show("extract_static_sql_references(sql)", f"reads {reads}")
    [(status, text)] = native.substitute_static_project_vars([sql], VARIABLES)
    names = ", ".join(f"@@{n} = {v}" for n, v in VARIABLES)
    changed = [new.strip() for old, new in zip(sql.splitlines(), (text or sql).splitlines()) if old != new]
    show("substitute_static_project_vars([sql], variables)",
         STATUS[status] + (f" ({names}): {' / '.join(changed)}" if changed else ""))
    header = HEADERS[name]
    tokens = native.tokenize_model_header(header)
    kinds = {}
    for kind, _, _ in tokens:
        kinds[TOKEN_KINDS[kind]] = kinds.get(TOKEN_KINDS[kind], 0) + 1
    show("tokenize_model_header(header)", f"{len(tokens)} tokens: " + ", ".join(f"{n} {k}" for k, n in kinds.items()))
    [(value, spans, error)] = native.parse_model_headers([header])
    if error is not None:
        show("parse_model_headers([header])", f"error: {error}")
    else:
        settings = "; ".join(f"{k} {header_value(v)}" for k, v in value.items())
        columns = ", ".join(f"{c} at {pos}" for c, pos, _ in spans) or "none"
        show("parse_model_headers([header])", f"{settings}; column types declared: {columns}")
    return text or sql


class LintPreparationRequest:
    """What prepare_lint_sql reads, by attribute."""

    def __init__(self, expanded, before_expansion, prior_sites, dialect):
        self.expanded = expanded
        self.before_expansion = before_expansion
        self.prior_sites = prior_sites
        self.dialect = dialect


def lint_request(sql, rules=None):
    request = {"version": 1, "sql": sql, "dialect": "postgres"}
    if rules is not None:
        request["enabled_rules"] = rules
    return request


def describe_findings(response):
    found = [f"{d['code']} at {d['start']}..{d['end']} ({d['message']}; "
             + ("fix: " + repr(d["fix"]["replacement"]) if "fix" in d else "no fix") + ")"
             for d in response["diagnostics"]]
    return "; ".join(found) or "no finding"


def show_lint(sql):
    """The model as the linter sees it: template constructs replaced first."""
    prepared = native.prepare_lint_sql(LintPreparationRequest(sql, sql, [], "postgres"))
    if prepared is None:
        show("prepare_lint_sql(request)", "not ASCII: linted as written")
        text = sql
    else:
        text, placeholders, _ = prepared
        show("prepare_lint_sql(request)",
             f"{len(placeholders)} template constructs replaced: "
             + ", ".join(f"{p[5]} -> {p[0]}" for p in placeholders))
    response = json.loads(native.lint_sql_json(json.dumps(lint_request(text, ["VNTRSQL0"]))))
    show("lint_sql_json(request_json)", describe_findings(response))
    return text


def show_lint_batch(texts):
    print("\n== every model linted at once")
    requests = [lint_request(t) for t in texts] + [dict(lint_request("SELECT 1"), version=2)]
    answers = json.loads(native.lint_sql_batch_json(json.dumps(requests)))
    show("lint_sql_batch_json(request_json)",
         "; ".join(("ok: " + describe_findings(a["Ok"])) if "Ok" in a else f"refused: {a['Err']}" for a in answers))


def show_format(texts):
    print("\n== the models formatted")
    first = json.loads(native.format_sql_json(json.dumps({"version": 1, "sql": texts[0], "dialect": "postgres"})))
    if first["formatted"]:
        lines = first["sql"].splitlines()
        show("format_sql_json(request_json)",
             f"{'changed' if first['changed'] else 'already formatted'}, {len(lines)} lines, first: {lines[0][:70]}")
    else:
        show("format_sql_json(request_json)", f"returned unchanged: {first['reason']}")
    requests = [{"version": 1, "sql": t, "dialect": "postgres", "line_width": 60} for t in texts]
    answers = json.loads(native.format_sql_batch_json(json.dumps(requests)))
    show("format_sql_batch_json(request_json)",
         "; ".join("formatted" if a["formatted"] else f"unchanged ({a['reason'][:60]})" for a in answers))


def show_skill():
    print("\n== a generated skill file")
    content = "# Sales models\nRun `vantrel lint` before a release.\n"
    skill = native.render_owned_skill(content, "inputs-v1")
    marker = skill.splitlines()[-1]
    show("render_owned_skill(content, input_fingerprint)", f"the content plus the marker line {marker[:60]}...")
    states = [
        ("the file as written", skill, "inputs-v1"),
        ("after the inputs changed", skill, "inputs-v2"),
        ("after a hand edit", skill.replace("before", "after"), "inputs-v1"),
        ("a file without a marker", content, "inputs-v1"),
        ("no file", None, "inputs-v1"),
    ]
    show("skill_freshness(content, input_fingerprint)",
         "; ".join(f"{what}: {native.skill_freshness(text, fp)}" for what, text, fp in states))


class AnalysisRequest:
    """What normalize_analysis_sql reads: any object with these attributes."""

    def __init__(self, sql, dialect, stubs, placeholders):
        self.sql, self.dialect, self.stubs, self.placeholders = sql, dialect, stubs, placeholders


def analysis_form(sql):
    """The model as the build tool hands it over for analysis: reference
    calls with their arguments in double quotes."""
    return re.sub(r"__(ref|source|seed)\('([^']*)'\)", r'__\1("\2")', sql)


def show_analysis_sql(sqls):
    print("\n== the models made plain for analysis")
    sqls = {name: analysis_form(sql) for name, sql in sqls.items()}
    name, sql = "fct_sales__order_totals", sqls["fct_sales__order_totals"]
    stubs = {"stg_sales__orders": "analytics.stg_sales__orders"}
    plain = native.normalize_analysis_sql(AnalysisRequest(sql.rstrip() + "\nWHERE region = @@@region", "duckdb", stubs,
                                                          {"region": "'emea'"}))
    show("normalize_analysis_sql(request)",
         f"{name}: " + " / ".join(ln.strip() for ln in plain.splitlines() if ln.startswith(("FROM", "WHERE"))))
    texts = native.normalize_analysis_sqls("duckdb", [(sql, {}) for sql in sqls.values()])
    froms = [ln.strip() for text in texts for ln in text.splitlines() if ln.startswith(("FROM", "LEFT JOIN"))]
    show("normalize_analysis_sqls(dialect, requests)", f"{len(texts)} models; " + " / ".join(froms))
    snippet = "SELECT payload:lines[n - 1] FROM raw_events"
    show("normalize_dialect_sql(sql, 'snowflake')",
         f"{snippet} becomes {native.normalize_dialect_sql(snippet, 'snowflake')}")


def show_rules(sqls):
    print("\n== the rules")
    catalogue = json.loads(native.catalogue_json())["rules"]
    families = {}
    for rule in catalogue:
        families[rule["family"]] = families.get(rule["family"], 0) + 1
    show("catalogue_json()", f"{len(catalogue)} built-in rules: "
         + ", ".join(f"{n} {family}" for family, n in families.items()))
    config = json.loads(native.load_config_json(str(PROJECT)))
    config["select"], config["ignore"] = ["VNTRMODEL", "VNTRGRAPH"], ["VNTRGRAPH101"]
    request = {"version": 1, "config": config, "custom_rules": []}
    show("selected_codes_json(request_json)",
         "select VNTRMODEL, VNTRGRAPH, ignore VNTRGRAPH101: " + native.selected_codes_json(json.dumps(request)))
    sql = sqls["fct_sales__order_totals"]
    fingerprint = native.query_fingerprint(sql, "postgres")
    relaid = " ".join(line for line in sql.splitlines() if not line.startswith("--")).replace("SELECT", "select")
    literal = sql.replace("'large'", "'LARGE'")
    verdict = {True: "same", False: "another"}
    show("query_fingerprint(sql, dialect)",
         f"fct_sales__order_totals: {fingerprint[:16]}...; on one line, keyword in lower case, no comment: "
         f"{verdict[native.query_fingerprint(relaid, 'postgres') == fingerprint]} fingerprint; "
         f"a literal in upper case: {verdict[native.query_fingerprint(literal, 'postgres') == fingerprint]}")
    findings = [{"code": code, "path": path, "line": line, "column": 1, "message": message, "remediation": ""}
                for code, path, line, message in [
                    ("VNTRSQL002", "models/sales/staging/stg_sales__orders.sql", 8, "implicit cartesian join"),
                    ("VNTRSQL001", "models/sales/marts/fct_sales__order_totals.sql", 4, "comparison with NULL"),
                    ("VNTRSQL004", "models/sales/marts/fct_sales__order_totals.sql", 2, "nondeterministic rows")]]
    config["rule_exceptions"] = [{"rule": "VNTRSQL001", "path": "models/sales/marts/fct_sales__order_totals.sql",
                                  "reason": "reviewed"}]
    config["rule_ignores"] = [{"rules": ["VNTRSQL002"], "paths": ["models/sales/staging/**"], "reason": "legacy"}]
    final = json.loads(native.finalize_rule_findings_json(json.dumps({
        "version": 1, "project_dir": str(PROJECT), "config": config, "evaluated_codes": ["VNTRSQL001"],
        "findings": findings})))
    show("finalize_rule_findings_json(request_json)",
         f"3 findings, one excepted, one ignored under staging/: left "
         + ", ".join(f"{f['code']} at {f['path']}:{f['line']}" for f in final))
    with tempfile.TemporaryDirectory() as tmp:
        # A copy of the project: the rules cache goes to its target/ folder.
        project = pathlib.Path(tmp) / "project"
        shutil.copytree(PROJECT, project)
        config["select"], config["ignore"] = ["VNTRMODEL", "VNTRGRAPH102"], []
        config["rule_exceptions"], config["rule_ignores"] = [], []
        models = []
        for path in sorted(project.glob("models/**/*.sql")):
            sql = path.read_text()
            models.append({"name": path.stem, "relative_path": str(path.relative_to(project)), "query_sql": sql,
                           "authored_sql": sql})
        models.append({"name": "two_statements", "relative_path": "models/sales/marts/two_statements.sql",
                       "query_sql": "SELECT 1; SELECT 2", "authored_sql": ""})
        request = json.dumps({"version": 1, "project_dir": str(project), "dialect": "postgres", "config": config,
                              "models": models})
        runs = [json.loads(native.evaluate_json(request)) for _ in range(2)]
        unevaluated = sorted({f["path"].rsplit("/", 1)[-1] for f in runs[0]["faults"] if f.get("unevaluated")})
        show("evaluate_json(request_json)",
             f"{runs[0]['evaluated_models']} models, rule set {runs[0]['ruleset_fingerprint'][:12]}...: "
             f"{len(runs[0]['faults'])} findings, rules that could not read {', '.join(unevaluated) or 'nothing'}; "
             f"cache cold {runs[0]['cache_misses']} misses, warm {runs[1]['cache_hits']} hits")
    show("lint_backtick_identifiers(dialect)",
         "; ".join(f"{d}: {native.lint_backtick_identifiers(d)}" for d in ("bigquery", "postgres", "tsql", "duckdb")))


def validation_request(sql):
    """A model made plain (references become their relations) with the
    project's schema."""
    plain = re.sub(r"__(?:ref|source)\('(?:[^'.]*\.)?([^'.]*)'\)", r"\1", sql).replace("@@vat_rate", "1.2")
    schema = json.loads((PROJECT / "schema.json").read_text())
    return {"sql": plain, "dialect": "postgres", "schema": schema}


def describe_result(result):
    if not result["errors"]:
        return "valid"
    return ("valid" if result["valid"] else "invalid") + ": " + "; ".join(
        f"{e['code']} {e['message']}" + (f" (line {e['line']})" if e["line"] else "") for e in result["errors"])


def show_validation(sqls):
    print("\n== the models validated against examples/project/schema.json")
    name = "stg_sales__orders"
    result = json.loads(native.validate_sql_with_schema_json(json.dumps(validation_request(sqls[name]))))
    show("validate_sql_with_schema_json(request_json)", f"{name}: {describe_result(result)}")
    broken = sqls[name].replace("o.discount", "o.discount_rate")
    requests = [validation_request(sql) for sql in sqls.values()] + [validation_request(broken)]
    results = json.loads(native.validate_sql_with_schemas_json(json.dumps(requests)))
    show("validate_sql_with_schemas_json(request_json)",
         " / ".join(f"{n}: {describe_result(r)}" for n, r in zip(list(sqls) + [name + " (edited)"], results)))
    edited = validation_request(broken)
    rows = [(e["code"], e["message"], e["line"], e["column"], e.get("start"), e.get("end"), e["severity"])
            for e in results[-1]["errors"]]
    show("binding_diagnostics(sql, dialect, rows)",
         "; ".join(f"{r[0]} {r[1]} at line {r[2]}, column {r[3]}"
                   for r in native.binding_diagnostics(edited["sql"], "postgres", rows)))
    uses = json.loads(native.analyze_sql_uses_json(json.dumps(validation_request(sqls[name]))))["uses"]
    show("analyze_sql_uses_json(request_json)",
         f"{name}: " + "; ".join(f"{u['context']} uses {u['sourceAlias']}.{u['column']} (from {u['sourceName']})"
                                 for u in uses))


class CatalogRequest:
    """What ProjectCatalog reads: any object with these attributes."""

    def __init__(self, relations):
        self.dialect, self.quoted_ignore_case = "postgres", False
        self.known_functions, self.known_types = [], []
        self.relations = relations


class PositionRequest:
    """What BindingPositions reads: the file, the query in it, the query after
    expansion and as validated (aligned by tokens), and the expansion passes."""

    def __init__(self, authored, query, cleaned):
        self.authored, self.query, self.expanded, self.cleaned = authored, query, query, cleaned
        self.passes = []


def show_catalog(sqls):
    print("\n== the project's relations kept in a catalog")
    schema = json.loads((PROJECT / "schema.json").read_text())
    relations = {t["name"]: {c["name"]: c.get("type") for c in t["columns"]} for t in schema["tables"]}
    catalog = native.ProjectCatalog(CatalogRequest(relations))
    name = "stg_sales__orders"
    plain = validation_request(sqls[name])["sql"]
    references = [("orders", True), ("customers", True)]
    requests = [(plain, references, {}), (plain.replace("o.status", "o.state"), references, {})]
    payload = json.loads(catalog.validation_payload(requests))
    show("ProjectCatalog.validation_payload(requests)",
         f"{len(payload)} validation requests, tables " + ", ".join(t["name"] for t in payload[0]["schema"]["tables"]))
    results = catalog.binding_results(requests)
    show("ProjectCatalog.binding_results(requests)",
         " / ".join("; ".join(f"{r[0]} {r[1]}" for r in rows) or "clean" for rows in results))
    inferred = catalog.inferred_schema(plain, {"order_id": "BIGINT", "customer_name": "VARCHAR"}, {})
    show("ProjectCatalog.inferred_schema(sql, columns, inputs)", inferred)
    # The edited model as its author would have written it.
    authored = (PROJECT / "models/sales/staging/stg_sales__orders.sql").read_text().replace("o.status", "o.state")
    positions = native.BindingPositions(PositionRequest(authored, authored, requests[1][0]))
    [finding] = results[1]
    line, column = positions.position(finding[4], finding[2], finding[3], finding[1])
    show("BindingPositions.position(start, line, column, message)",
         f"{finding[0]} at line {finding[2]}, column {finding[3]} of the cleaned SQL is line {line}, column {column} "
         f"of {name}.sql: {authored.splitlines()[line - 1].strip()}")


def show_varilex(sql):
    if not TOOL.exists():
        print(f"  (the developer tool is not built: {TOOL})")
        return
    out = subprocess.run([str(TOOL), "parse", "--stats", "--dialect", "postgres"], input=sql, capture_output=True,
                         text=True)
    print(f"  varilex parse --dialect postgres --stats -> {(out.stdout or out.stderr).strip()}")
    out = subprocess.run([str(TOOL), "transpile", "--read", "postgres", "--write", "bigquery"], input=sql,
                         capture_output=True, text=True)
    if out.returncode == 0:
        print(f"  varilex transpile --read postgres --write bigquery -> {json.loads(out.stdout)[0][:110]}...")
    else:
        print(f"  varilex transpile --read postgres --write bigquery -> {out.stderr.strip()}")


def show_sql_tests():
    print("\n== the project's SQL unit tests")
    files = sorted(PROJECT.glob("tests/unit/**/*.sql"))
    request = {"tests": [{"sql": f.read_text(), "fileLabel": str(f.relative_to(PROJECT)), "mode": "model"}
                         for f in files]}
    payloads = json.loads(native.extract_sql_tests_json(json.dumps(request)))
    show("extract_sql_tests_json(request_json)",
         "; ".join(f"{f.stem}: mocks {', '.join(p['mockModels'] + p['mockSources'])}, expects "
                   f"{', '.join(p['expectedModels'])}" for f, p in zip(files, payloads)))
    return files, payloads


def model_payload(extracted):
    """What planning reads of an extracted model test (the keys differ)."""
    pairs = lambda key: [{"name": n, "sqlBody": sql} for n, sql in extracted[key]]  # noqa: E731
    return {"kind": "model", "authoredCtes": pairs("authored"), "expectedCtes": pairs("expected"),
            "expectedModelNames": extracted["expectedModels"], "assertionCtes": pairs("assertions")}


def show_sql_test_chains(files, payloads, sqls):
    models = [{"name": name, "modelDependencies": re.findall(r"__ref\('([^']*)'\)", sql)} for name, sql in sqls.items()]
    tests = [{"name": f.stem, "fileLabel": f.name, "payload": model_payload(p)} for f, p in zip(files, payloads)]
    unmocked = [dict(t, payload=dict(t["payload"], authoredCtes=[])) for t in tests]
    chains = json.loads(native.resolve_sql_test_chains_json(json.dumps({"models": models, "tests": tests + unmocked})))
    n = len(tests)
    show("resolve_sql_test_chains_json(request_json)",
         "; ".join(f"{t['name']}: runs {' -> '.join(c)} (without its mocks: {' -> '.join(u)})"
                   for t, c, u in zip(tests, chains["chains"][:n], chains["chains"][n:])))


def show_sql_test_planning(files, payloads, sqls):
    models = [{"name": name, "querySql": analysis_form(sql),
               "modelDependencies": re.findall(r"__ref\('([^']*)'\)", sql)} for name, sql in sqls.items()]
    tests = [{"name": f.stem, "fileLabel": f.name, "payload": model_payload(p)} for f, p in zip(files, payloads)]
    answer = json.loads(native.plan_and_render_sql_tests_json(json.dumps(
        {"models": models, "tests": tests, "sqlAnalysisDialect": "duckdb"})))
    parts = []
    for test, artifact in zip(tests, answer["artifacts"]):
        result = ""
        try:
            import duckdb
            rows = duckdb.connect().execute(artifact["sql"]).fetchall()
            failed = [r[1] for r in rows if r[4] or r[5]]
            result = "; in DuckDB: " + (f"differences in {', '.join(failed)}" if failed else "passes")
        except ImportError:
            pass
        parts.append(f"{test['name']}: chain {' -> '.join(artifact['modelNames'])}, "
                     f"{len(artifact['warnings'])} warnings{result}")
    show("plan_and_render_sql_tests_json(request_json)", "; ".join(parts))


def show_sql_test_rendering(payloads, sqls):
    extracted = payloads[0]
    model = extracted["expectedModels"][0]
    mocks = [[name, body] for name, body in extracted["authored"] if name.startswith("__ref__")]
    resolved = re.sub(r"__ref\('([^']*)'\)", r"__ref__\1", sqls[model])
    step = {"modelName": model, "resolvedSql": resolved, "liftedCtes": mocks,
            "expectedCteSql": extracted["expected"][0][1],
            "expectedColumns": ["order_id", "gross_amount", "size_band", "discount"]}
    request = {"chain": [step], "sqlAnalysisDialect": "duckdb"}
    [rendered] = json.loads(native.render_sql_test_comparisons_json(json.dumps({"requests": [request]})))
    sql = rendered["sql"]
    counts = ""
    try:
        import duckdb
        row = duckdb.connect().execute(sql).fetchone()
        counts = f"; in DuckDB: {row[2]} actual, {row[3]} expected, {row[4]} unexpected, {row[5]} missing rows"
    except ImportError:
        pass
    ctes = ", ".join(re.findall(r"^(?:WITH )?(\w+) AS \(", sql, re.M))
    show("render_sql_test_comparisons_json(request_json)", f"{len(sql.splitlines())} lines, CTEs {ctes}{counts}")
    broken = dict(step, resolvedSql=resolved.replace("1.2", "1.25"))
    sample = json.loads(native.render_sql_test_difference_sample_json(json.dumps(
        {"step": broken, "direction": "unexpected", "sampleLimit": 5, "sqlAnalysisDialect": "duckdb"})))["sql"]
    rows = ""
    try:
        import duckdb
        rows = f"; with VAT at 1.25 it returns {duckdb.connect().execute(sample).fetchall()}"
    except ImportError:
        pass
    show("render_sql_test_difference_sample_json(request_json)", sample.splitlines()[-1][:90] + "..." + rows)


def main() -> None:
    functions = [n for n in native.__all__ if callable(getattr(native, n)) and not isinstance(getattr(native, n), type)]
    print(f"vantrel._native, API_VERSION {native.API_VERSION}: {len(functions)} functions answer today")
    with open(PROJECT / "vantrel_project.toml", "rb") as f:
        tomllib.load(f)  # the project file is plain TOML
    show_configuration()
    sqls = {}
    linted = []
    for model in sorted(PROJECT.glob("models/**/*.sql")):
        sql = show_model(model)
        sqls[model.stem] = sql
        linted.append(show_lint(model.read_text()))
        show_varilex(sql)
    show_lint_batch(linted)
    show_format(linted)
    show_analysis_sql(sqls)
    show_rules(sqls)
    show_validation(sqls)
    show_catalog(sqls)
    files, payloads = show_sql_tests()
    show_sql_test_chains(files, payloads, sqls)
    show_sql_test_planning(files, payloads, sqls)
    show_sql_test_rendering(payloads, sqls)
    show_skill()


if __name__ == "__main__":
    main()
