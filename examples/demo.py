"""Shows, on the example project (examples/project, read as the tool reads
it by examples/project_files.py), every function of vantrel._native that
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

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))
sys.path.insert(0, str(ROOT / "examples"))

import vantrel._native as native  # noqa: E402
import project_files as pf  # noqa: E402

PROJECT = pf.PROJECT
TOOL = ROOT / "build" / "bin" / "varilex"
DIALECT = pf.dialect()
VARIABLES = pf.variables()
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
    selected = ", ".join(config["select"]) or "no rule"
    show("load_config_json(project_dir)",
         f"[rules] checked and completed: {len(config)} settings; rules selected: {selected}; "
         f"domains {', '.join(config['domains'])}; layers {layout}; rules cache {cache}")
    try:
        native.load_config_json(str(PROJECT / "models"))
    except ValueError as e:
        show("load_config_json(a folder without a project file)", f"ValueError: {e}")


def show_model(model):
    print(f"\n== {model.relative_path}")
    sql = model.query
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
    tokens = native.tokenize_model_header(model.header)
    kinds = {}
    for kind, _, _ in tokens:
        kinds[TOKEN_KINDS[kind]] = kinds.get(TOKEN_KINDS[kind], 0) + 1
    show("tokenize_model_header(header)", f"{len(tokens)} tokens: " + ", ".join(f"{n} {k}" for k, n in kinds.items()))
    [(value, spans, error)] = native.parse_model_headers([model.header])
    if error is not None:
        show("parse_model_headers([header])", f"error: {error}")
    else:
        settings = "; ".join(f"{k} {header_value(v)}" for k, v in value.items() if k != "columns")
        columns = ", ".join(f"{c} at {pos}" for c, pos, _ in spans) or "none"
        show("parse_model_headers([header])", f"{settings}; columns declared: {columns}")
    return text or sql


def describe_findings(response):
    found = [f"{d['code']} at {d['start']}..{d['end']} ({d['message']}; "
             + ("fix: " + repr(d["fix"]["replacement"]) if "fix" in d else "no fix") + ")"
             for d in response["diagnostics"]]
    return "; ".join(found) or "no finding"


def show_lint(model):
    """The model as the linter sees it: template constructs replaced first,
    then the default rules."""
    request, prepared = pf.lint_request(model)
    if prepared is None:
        show("prepare_lint_sql(request)", "not ASCII: linted as written")
    else:
        _, placeholders, _ = prepared
        show("prepare_lint_sql(request)",
             f"{len(placeholders)} template constructs replaced: "
             + ", ".join(f"{p[5]} -> {p[0]}" for p in placeholders))
    response = json.loads(native.lint_sql_json(json.dumps(request)))
    show("lint_sql_json(request_json)", "default rules: " + describe_findings(response))
    return request["sql"]


def show_lint_batch(texts):
    print("\n== every model linted at once")
    requests = [{"version": 1, "sql": t, "dialect": DIALECT} for t in texts]
    requests.append({"version": 2, "sql": "SELECT 1", "dialect": DIALECT})
    answers = json.loads(native.lint_sql_batch_json(json.dumps(requests)))
    show("lint_sql_batch_json(request_json)",
         "; ".join(("ok: " + describe_findings(a["Ok"])) if "Ok" in a else f"refused: {a['Err']}" for a in answers))


def show_format(texts):
    print("\n== the models formatted")
    first = json.loads(native.format_sql_json(json.dumps({"version": 1, "sql": texts[0], "dialect": DIALECT})))
    if first["formatted"]:
        lines = first["sql"].splitlines()
        show("format_sql_json(request_json)",
             f"{'changed' if first['changed'] else 'already formatted'}, {len(lines)} lines, first: {lines[0][:70]}")
    else:
        show("format_sql_json(request_json)", f"returned unchanged: {first['reason']}")
    requests = [{"version": 1, "sql": t, "dialect": DIALECT, "line_width": 60} for t in texts]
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


def plain_sql(sql):
    """A model made plain for validation: a reference becomes the relation it
    names, a project variable its value."""
    [(_, text)] = native.substitute_static_project_vars([sql], VARIABLES)
    return re.sub(r"__(?:ref|source)\('(?:[^'.]*\.)?([^'.]*)'\)", r"\1", text or sql)


MART = "sales__mart__order_totals"
STAGING = "sales__stg__orders"


def show_analysis_sql(sqls):
    print("\n== the models made plain for analysis")
    sqls = {name: analysis_form(sql) for name, sql in sqls.items()}
    stubs = {STAGING: f"analytics.{STAGING}"}
    plain = native.normalize_analysis_sql(AnalysisRequest(sqls[MART].rstrip() + "\nWHERE price_band = @@@band", DIALECT,
                                                          stubs, {"band": "'discounted'"}))
    show("normalize_analysis_sql(request)",
         f"{MART}: " + " / ".join(ln.strip() for ln in plain.splitlines() if "FROM" in ln or ln.startswith("WHERE")))
    texts = native.normalize_analysis_sqls(DIALECT, [(sql, {}) for sql in sqls.values()])
    froms = sorted({ln.strip() for text in texts for ln in text.splitlines() if ln.strip().startswith("SELECT * FROM")})
    show("normalize_analysis_sqls(dialect, requests)", f"{len(texts)} models; imports: " + " / ".join(froms))
    snippet = "SELECT payload:lines[n - 1] FROM raw_events"
    show("normalize_dialect_sql(sql, 'snowflake')",
         f"{snippet} becomes {native.normalize_dialect_sql(snippet, 'snowflake')}")
    return dict(zip(sqls, texts))


def show_column_references(name, sql):
    print("\n== where a column of an upstream model is used")
    request = {"sql": sql, "dialect": DIALECT, "column": "amount", "target_tables": [STAGING],
               "output_ctes": ["final"], "schema": schema()}
    answer = json.loads(native.analyze_column_references_json(json.dumps(request)))
    places = [sql[r["start"]:r["end"]] + f" at {r['start']}" for r in answer["references"]]
    show("analyze_column_references_json(request_json)",
         f"{name}: {STAGING}.amount is read {len(places)} times ({', '.join(places)}); "
         f"{len(answer['outputs'])} output column of final carries its name")


def show_rules(sqls):
    print("\n== the rules")
    catalogue = json.loads(native.catalogue_json())["rules"]
    families = {}
    for rule in catalogue:
        families[rule["family"]] = families.get(rule["family"], 0) + 1
    show("catalogue_json()", f"{len(catalogue)} built-in rules: "
         + ", ".join(f"{n} {family}" for family, n in families.items()))
    config = json.loads(native.load_config_json(str(PROJECT)))
    request = {"version": 1, "config": config, "custom_rules": []}
    show("selected_codes_json(request_json)",
         f"select {', '.join(config['select'])}: {len(json.loads(native.selected_codes_json(json.dumps(request))))} rules; "
         "select VNTRMODEL, VNTRGRAPH, ignore VNTRGRAPH101: " + native.selected_codes_json(json.dumps(
             dict(request, config=dict(config, select=["VNTRMODEL", "VNTRGRAPH"], ignore=["VNTRGRAPH101"])))))
    sql = sqls[MART]
    fingerprint = native.query_fingerprint(sql, DIALECT)
    relaid = " ".join(line for line in sql.splitlines() if not line.startswith("--")).replace("SELECT", "select")
    literal = sql.replace("'discounted'", "'DISCOUNTED'")
    verdict = {True: "same", False: "another"}
    show("query_fingerprint(sql, dialect)",
         f"{MART}: {fingerprint[:16]}...; on one line, keyword in lower case, no comment: "
         f"{verdict[native.query_fingerprint(relaid, DIALECT) == fingerprint]} fingerprint; "
         f"a literal in upper case: {verdict[native.query_fingerprint(literal, DIALECT) == fingerprint]}")
    with tempfile.TemporaryDirectory() as tmp:
        # A copy of the project: the rules cache goes to its target/ folder.
        project = pathlib.Path(tmp) / "project"
        shutil.copytree(PROJECT, project)
        request = json.dumps(pf.evaluation_request(project_dir=project))
        runs = [json.loads(native.evaluate_json(request)) for _ in range(2)]
        found = "; ".join(f"{f['code']} at {f['path'].rsplit('/', 1)[-1]}" for f in runs[0]["faults"]) or "nothing"
        show("evaluate_json(request_json)",
             f"{runs[0]['evaluated_models']} models, every default rule: {found} (the planted faults, "
             f"examples/project/README.md); cache cold {runs[0]['cache_misses']} misses, warm {runs[1]['cache_hits']} hits")
        planted = "models/sales/mart/sales__mart__full_price_orders.sql"
        findings = [dict(f, remediation="") for f in runs[0]["faults"]]
        findings.append({"code": "VNTRSQL001", "path": planted, "line": 21, "column": 19,
                         "message": "Comparison with NULL is never true", "remediation": ""})
        config["rule_exceptions"] = [{"rule": "VNTRSQL001", "path": planted, "reason": "planted for the demo"}]
        config["rule_ignores"] = [{"rules": ["VNTRTEST202"], "paths": ["models/sales/mart/**"], "reason": "demo"}]
        final = json.loads(native.finalize_rule_findings_json(json.dumps({
            "version": 1, "project_dir": str(project), "config": config, "evaluated_codes": ["VNTRSQL001"],
            "findings": findings})))
        show("finalize_rule_findings_json(request_json)",
             f"{len(findings)} findings, VNTRSQL001 excepted at its file, VNTRTEST202 ignored under mart/: "
             f"{len(final)} left")
    show("lint_backtick_identifiers(dialect)",
         "; ".join(f"{d}: {native.lint_backtick_identifiers(d)}" for d in ("bigquery", "postgres", "tsql", "duckdb")))


def schema():
    return json.loads((PROJECT / "schema.json").read_text())


def validation_request(sql):
    """A model made plain with the project's schema."""
    return {"sql": plain_sql(sql), "dialect": DIALECT, "schema": schema()}


def describe_result(result):
    if not result["errors"]:
        return "valid"
    return ("valid" if result["valid"] else "invalid") + ": " + "; ".join(
        f"{e['code']} {e['message']}" + (f" (line {e['line']})" if e["line"] else "") for e in result["errors"])


def show_validation(sqls):
    print("\n== the models validated against examples/project/schema.json")
    result = json.loads(native.validate_sql_with_schema_json(json.dumps(validation_request(sqls[STAGING]))))
    show("validate_sql_with_schema_json(request_json)", f"{STAGING}: {describe_result(result)}")
    broken = sqls[STAGING].replace("o.discount", "o.discount_rate")
    requests = [validation_request(sql) for sql in sqls.values()] + [validation_request(broken)]
    results = json.loads(native.validate_sql_with_schemas_json(json.dumps(requests)))
    show("validate_sql_with_schemas_json(request_json)",
         " / ".join(f"{n}: {describe_result(r)}" for n, r in zip(list(sqls) + [STAGING + " (edited)"], results)))
    edited = validation_request(broken)
    rows = [(e["code"], e["message"], e["line"], e["column"], e.get("start"), e.get("end"), e["severity"])
            for e in results[-1]["errors"]]
    show("binding_diagnostics(sql, dialect, rows)",
         "; ".join(f"{r[0]} {r[1]} at line {r[2]}, column {r[3]}"
                   for r in native.binding_diagnostics(edited["sql"], DIALECT, rows)))
    uses = json.loads(native.analyze_sql_uses_json(json.dumps(validation_request(sqls[STAGING]))))["uses"]
    show("analyze_sql_uses_json(request_json)",
         f"{STAGING}: " + ("; ".join(f"{u['context']} uses {u['sourceAlias']}.{u['column']} (from {u['sourceName']})"
                                     for u in uses) or "no use reported"))


class CatalogRequest:
    """What ProjectCatalog reads: any object with these attributes."""

    def __init__(self, relations):
        self.dialect, self.quoted_ignore_case = DIALECT, False
        self.known_functions, self.known_types = [], []
        self.relations = relations


class PositionRequest:
    """What BindingPositions reads: the file, the query in it, the query after
    expansion and as validated, and the expansion passes."""

    def __init__(self, authored, query, cleaned):
        self.authored, self.query, self.expanded, self.cleaned = authored, query, query, cleaned
        self.passes = []


def show_analysis_batches(sqls):
    print("\n== the models analysed for the project's tools")
    references = {"orders": {"resourceType": "source", "resourceName": "raw.orders"},
                  "customers": {"resourceType": "source", "resourceName": "raw.customers"},
                  STAGING: {"resourceType": "model", "resourceName": STAGING}}
    requests = [validation_request(sql) for sql in sqls.values()]
    answer = json.loads(native.analyze_queries_json(json.dumps({"requests": requests})))
    show("analyze_queries_json(request_json)",
         " / ".join(f"{n}: " + ", ".join(p["name"] for p in e["analysis"]["projections"])
                    for n, e in zip(sqls, answer)))
    project = [dict(r, references=references) for r in requests]
    answer = json.loads(native.analyze_project_queries_json(json.dumps({"requests": project})))
    analysis = answer[list(sqls).index(MART)]["analysis"]
    show("analyze_project_queries_json(request_json)", f"{MART}: " + "; ".join(
        f"{c['outputColumn']} {c['transformKind']} of "
        + (", ".join(f"{u['resourceName']}.{u['columnName']}" for u in c["upstreamColumns"]) or "nothing")
        for c in analysis["lineageColumns"]))
    compact = {"queries": requests, "templates": [{"queryIndex": i, "references": references} for i in range(len(sqls))],
               "projections": [{"templateIndex": i, "resourceNames": {"model": n}} for i, n in enumerate(sqls)]}
    answer = json.loads(native.analyze_project_queries_compact_json(json.dumps(compact)))
    show("analyze_project_queries_compact_json(request_json)",
         f"{answer['uniqueQueryCount']} queries, {len(answer['facts'])} column facts over "
         f"{len(answer['strings'])} distinct texts")
    return compact


def show_catalog(sqls, compact):
    print("\n== the project's relations kept in a catalog")
    relations = {t["name"]: {c["name"]: c.get("type") for c in t["columns"]} for t in schema()["tables"]}
    catalog = native.ProjectCatalog(CatalogRequest(relations))
    plain = plain_sql(sqls[STAGING])
    references = [("orders", True), ("customers", True)]
    requests = [(plain, references, {}), (plain.replace("o.status", "o.state"), references, {})]
    payload = json.loads(catalog.validation_payload(requests))
    show("ProjectCatalog.validation_payload(requests)",
         f"{len(payload)} validation requests, tables " + ", ".join(t["name"] for t in payload[0]["schema"]["tables"]))
    results = catalog.binding_results(requests)
    show("ProjectCatalog.binding_results(requests)",
         " / ".join("; ".join(f"{r[0]} {r[1]}" for r in rows) or "clean" for rows in results))
    inferred = catalog.inferred_schema(plain, {"order_id": "BIGINT", "customer_name": "TEXT"}, {})
    show("ProjectCatalog.inferred_schema(sql, columns, inputs)", inferred)
    bound = dict(compact, queries=[dict(q, binding_references=[["orders", True], ["customers", True]])
                                   for q in compact["queries"][list(sqls).index(STAGING):][:1]],
                 templates=compact["templates"][:1], projections=compact["projections"][:1])
    answer = json.loads(catalog.analyze_compact(json.dumps(bound).encode()))
    show("ProjectCatalog.analyze_compact(payload)",
         f"{STAGING} bound against the catalog: " + describe_result(answer["validations"][0]))
    # The edited model as its author would have written it.
    model = next(m for m in pf.models() if m.name == STAGING)
    authored = model.path.read_text().replace("o.status", "o.state")
    query = model.query.replace("o.status", "o.state")
    positions = native.BindingPositions(PositionRequest(authored, query, requests[1][0]))
    [finding] = results[1]
    line, column = positions.position(finding[4], finding[2], finding[3], finding[1])
    show("BindingPositions.position(start, line, column, message)",
         f"{finding[0]} at line {finding[2]}, column {finding[3]} of the validated SQL is line {line}, column {column} "
         f"of {model.relative_path}: {authored.splitlines()[line - 1].strip()}")


def show_varilex(sql):
    if not TOOL.exists():
        print(f"  (the developer tool is not built: {TOOL})")
        return
    out = subprocess.run([str(TOOL), "parse", "--stats", "--dialect", DIALECT], input=sql, capture_output=True,
                         text=True)
    print(f"  varilex parse --dialect {DIALECT} --stats -> {(out.stdout or out.stderr).strip()}")
    out = subprocess.run([str(TOOL), "transpile", "--read", DIALECT, "--write", "bigquery"], input=sql,
                         capture_output=True, text=True)
    if out.returncode == 0:
        print(f"  varilex transpile --read {DIALECT} --write bigquery -> {json.loads(out.stdout)[0][:110]}...")
    else:
        print(f"  varilex transpile --read {DIALECT} --write bigquery -> {out.stderr.strip()}")


def show_sql_tests():
    print("\n== the project's SQL unit tests")
    tests = pf.unit_tests()
    show("extract_sql_tests_json(request_json)",
         "; ".join(f"{t.path.stem}: mocks {', '.join(['__ref__' + n for n in t.payload['mockModels']] + ['__source__' + n for n in t.payload['mockSources']])}, "
                   f"expects {', '.join(t.payload['expectedModels'])}" for t in tests))
    return tests


def model_payload(extracted):
    """What planning reads of an extracted model test (the keys differ)."""
    pairs = lambda key: [{"name": n, "sqlBody": sql} for n, sql in extracted[key]]  # noqa: E731
    return {"kind": "model", "authoredCtes": pairs("authored"), "expectedCtes": pairs("expected"),
            "expectedModelNames": extracted["expectedModels"], "assertionCtes": pairs("assertions")}


def dependencies(sql):
    return re.findall(r"__ref\('([^']*)'\)", sql)


def show_sql_test_chains(tests, sqls):
    models = [{"name": name, "modelDependencies": dependencies(sql)} for name, sql in sqls.items()]
    inputs = [{"name": t.path.stem, "fileLabel": t.relative_path, "payload": model_payload(t.payload)} for t in tests]
    unmocked = [dict(t, payload=dict(t["payload"], authoredCtes=[])) for t in inputs]
    chains = json.loads(native.resolve_sql_test_chains_json(json.dumps({"models": models, "tests": inputs + unmocked})))
    n = len(inputs)
    show("resolve_sql_test_chains_json(request_json)",
         "; ".join(f"{t['name']}: runs {' -> '.join(c)} (without its mocks: {' -> '.join(u)})"
                   for t, c, u in zip(inputs, chains["chains"][:n], chains["chains"][n:])))


def run_in_duckdb(sql):
    try:
        import duckdb
    except ImportError:
        return None
    return duckdb.connect().execute(sql).fetchall()


def show_sql_test_planning(tests, sqls):
    models = [{"name": name, "querySql": analysis_form(plain_vars(sql)), "modelDependencies": dependencies(sql)}
              for name, sql in sqls.items()]
    inputs = [{"name": t.path.stem, "fileLabel": t.relative_path, "payload": model_payload(t.payload)} for t in tests]
    answer = json.loads(native.plan_and_render_sql_tests_json(json.dumps(
        {"models": models, "tests": inputs, "sqlAnalysisDialect": DIALECT})))
    parts = []
    for test, artifact in zip(inputs, answer["artifacts"]):
        rows = run_in_duckdb(artifact["sql"])
        result = ""
        if rows is not None:
            failed = [r[1] for r in rows if r[4] or r[5]]
            result = "; in DuckDB: " + (f"differences in {', '.join(failed)}" if failed else "passes")
        parts.append(f"{test['name']}: chain {' -> '.join(artifact['modelNames'])}, "
                     f"{len(artifact['warnings'])} warnings{result}")
    show("plan_and_render_sql_tests_json(request_json)", "; ".join(parts))


def plain_vars(sql):
    [(_, text)] = native.substitute_static_project_vars([sql], VARIABLES)
    return text or sql


def show_sql_test_rendering(tests, sqls):
    test = next(t for t in tests if MART in t.payload["expectedModels"])
    extracted = test.payload
    mocks = [[name, body] for name, body in extracted["authored"] if name.startswith("__ref__")]
    resolved = re.sub(r"__ref\('([^']*)'\)", r"__ref__\1", plain_vars(sqls[MART]))
    step = {"modelName": MART, "resolvedSql": resolved, "liftedCtes": mocks,
            "expectedCteSql": extracted["expected"][0][1],
            "expectedColumns": ["order_id", "gross_amount", "price_band", "discount"]}
    request = {"chain": [step], "sqlAnalysisDialect": DIALECT}
    [rendered] = json.loads(native.render_sql_test_comparisons_json(json.dumps({"requests": [request]})))
    sql = rendered["sql"]
    rows = run_in_duckdb(sql)
    counts = "" if rows is None else (f"; in DuckDB: {rows[0][2]} actual, {rows[0][3]} expected, {rows[0][4]} unexpected, "
                                      f"{rows[0][5]} missing rows")
    ctes = ", ".join(re.findall(r"^(?:WITH )?(\w+) AS \(", sql, re.M))
    show("render_sql_test_comparisons_json(request_json)", f"{len(sql.splitlines())} lines, CTEs {ctes}{counts}")
    broken = dict(step, resolvedSql=resolved.replace("1.2", "1.25"))
    sample = json.loads(native.render_sql_test_difference_sample_json(json.dumps(
        {"step": broken, "direction": "unexpected", "sampleLimit": 5, "sqlAnalysisDialect": DIALECT})))["sql"]
    rows = run_in_duckdb(sample)
    show("render_sql_test_difference_sample_json(request_json)",
         sample.splitlines()[-1][:90] + "..." + ("" if rows is None else f"; with VAT at 1.25 it returns {rows}"))


def main() -> None:
    functions = [n for n in native.__all__ if callable(getattr(native, n)) and not isinstance(getattr(native, n), type)]
    print(f"vantrel._native, API_VERSION {native.API_VERSION}: {len(functions)} functions answer today")
    show_configuration()
    sqls = {}
    linted = []
    for model in pf.models():
        sql = show_model(model)
        sqls[model.name] = model.query
        linted.append(show_lint(model))
        show_varilex(sql)
    show_lint_batch(linted)
    show_format(linted)
    plain = show_analysis_sql(sqls)
    show_column_references(MART, plain[MART])
    show_rules(sqls)
    show_validation(sqls)
    compact = show_analysis_batches(sqls)
    show_catalog(sqls, compact)
    tests = show_sql_tests()
    show_sql_test_chains(tests, sqls)
    show_sql_test_planning(tests, sqls)
    show_sql_test_rendering(tests, sqls)
    show_skill()


if __name__ == "__main__":
    main()
