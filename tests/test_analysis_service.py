"""The analysis batches: analyze_queries_json, analyze_project_queries_json,
analyze_project_queries_compact_json.

Cases are data under tests/analysis_service/: project.jsonl (one project
request and its whole expected analysis a line), readers.jsonl (a request
text and the exact failure message), and shop.json, a project of a dozen
models with its schema, whose answers are checked on 1 and 4 threads and
whose lineage is checked by hand for a few output columns.
"""
import json
import pathlib

import pytest

import vantrel._native as native

DATA = pathlib.Path(__file__).resolve().parent / "analysis_service"


def lines(name):
    return [json.loads(line) for line in (DATA / name).read_text(encoding="utf-8").splitlines() if line.strip()]


PROJECT = lines("project.jsonl")
READERS = lines("readers.jsonl")
SHOP = json.loads((DATA / "shop.json").read_text(encoding="utf-8"))
FALLBACK = "native project type recovery requires legacy fallback"


def compact(text):
    return json.dumps(json.loads(text), separators=(",", ":"), ensure_ascii=False)


@pytest.mark.parametrize("case", PROJECT, ids=[c["name"] for c in PROJECT])
def test_project_analysis(case):
    text = native.analyze_project_queries_json(json.dumps({"requests": [case["request"]]}))
    assert text == compact(text)
    assert json.loads(text) == [{"analysis": case["expected"]}]
    # Key order of every record.
    analysis = json.loads(text)[0]["analysis"]
    assert list(analysis) == ["columns", "lineageColumns", "hasStar"]
    for column in analysis["columns"]:
        assert list(column) == ["name", "type", "nullability"]
    for column in analysis["lineageColumns"]:
        assert list(column) == ["outputColumn", "upstreamColumns", "transformKind", "confidence"]


@pytest.mark.parametrize("case", READERS, ids=[f"{c['function']}: {c['text']}" for c in READERS])
def test_reader_errors(case):
    with pytest.raises(ValueError) as raised:
        getattr(native, case["function"])(case["text"])
    assert str(raised.value) == case["error"]


def test_query_batch_answers_each_query_in_order():
    requests = [{"sql": "SELECT a FROM t", "dialect": "xyz"}, {"sql": "SELECT a, b AS c FROM t"},
                {"sql": "SELECT (", "dialect": "duckdb"}, ["SELECT x FROM u", "postgres"]]
    answer = json.loads(native.analyze_queries_json(json.dumps({"requests": requests})))
    assert len(answer) == 4
    assert [list(e) for e in answer] == [["error"], ["analysis"], ["error"], ["analysis"]]
    assert answer[0]["error"].startswith("unsupported Varilex dialect 'xyz': ")
    assert [p["name"] for p in answer[1]["analysis"]["projections"]] == ["a", "c"]
    assert [p["name"] for p in answer[3]["analysis"]["projections"]] == ["x"]
    # An element is exactly what the library answers for that query alone.
    alone = json.loads(native.analyze_queries_json(json.dumps({"requests": [requests[1]], "workers": 0})))
    assert alone == [answer[1]]


@pytest.mark.parametrize("dialect, reads_a", [("oracle", True), ("snowflake", True), ("duckdb", True),
                                             ("mysql", True), ("spark", True), ("postgres", False)])
def test_a_quoted_name_of_a_cte_column_list_is_the_plain_name_where_the_dialect_says(dialect, reads_a):
    # "X" is the first output, u.a; a plain x is that name wherever plain
    # names fold to upper case or case is ignored, and no column of c in
    # PostgreSQL, which folds x to lower case.
    schema = {"tables": [{"name": "u", "columns": [{"name": "a", "type": "INT"},
                                                   {"name": "b", "type": "INT", "nullable": False}]}]}
    request = {"sql": 'WITH c("X", y) AS (SELECT a, b FROM u) SELECT x FROM c', "dialect": dialect, "schema": schema}
    [answer] = json.loads(native.analyze_queries_json(json.dumps({"requests": [request]})))
    [projection] = answer["analysis"]["projections"]
    read = [(u["table"], u["column"].lower(), u["confidence"]) for u in projection["upstream"]]
    if reads_a:
        assert read == [("u", "a", "resolved")]
    else:
        assert ("u", "a", "resolved") not in read and all(u["confidence"] != "resolved" for u in projection["upstream"])


def test_query_batch_edges():
    assert native.analyze_queries_json('{"requests": []}') == "[]"
    assert native.analyze_queries_json('[[], 0]') == "[]"
    # Unknown keys anywhere in a request are skipped.
    text = native.analyze_queries_json('{"requests": [{"sql": "SELECT 1 AS one", "other": {"a": [1, {}]}}], "x": 1}')
    assert [p["name"] for p in json.loads(text)[0]["analysis"]["projections"]] == ["one"]
    # An error message is written as a JSON string with its escapes.
    text = native.analyze_queries_json(json.dumps({"requests": [{"sql": "x", "dialect": "a\"b\n"}]}))
    assert text.startswith('[{"error":"unsupported Varilex dialect \'a\\"b\\n\': ')


def test_query_batch_is_the_same_on_any_number_of_threads():
    sqls = list(SHOP["models"].values()) * 3 + ["SELECT (", "SELECT 1"]
    requests = [{"sql": s, "dialect": "duckdb", "schema": SHOP["schema"]} for s in sqls]
    answers = {w: native.analyze_queries_json(json.dumps({"requests": requests, "workers": w})) for w in (0, 1, 4, 100)}
    assert len(set(answers.values())) == 1


def references():
    refs = {m: {"resourceType": "model", "resourceName": m} for m in SHOP["models"]}
    for raw in ("orders", "customers", "payments", "products", "order_lines"):
        refs["raw_" + raw] = {"resourceType": "source", "resourceName": "raw." + raw}
    return refs


def shop_requests():
    return [{"sql": sql, "dialect": "duckdb", "schema": SHOP["schema"], "references": references()}
            for sql in SHOP["models"].values()]


def lineage_of(analysis, column):
    (entry,) = [c for c in analysis["lineageColumns"] if c["outputColumn"] == column]
    (typed,) = [c for c in analysis["columns"] if c["name"] == column]
    ups = [(u["resourceType"], u["resourceName"], u["columnName"]) for u in entry["upstreamColumns"]]
    return typed["type"], typed["nullability"], entry["transformKind"], entry["confidence"], ups


def test_project_of_a_dozen_models():
    one = native.analyze_project_queries_json(json.dumps({"requests": shop_requests(), "workers": 1}))
    four = native.analyze_project_queries_json(json.dumps({"requests": shop_requests(), "workers": 4}))
    assert one == four
    answer = dict(zip(SHOP["models"], (e["analysis"] for e in json.loads(one))))
    assert len(answer) == 12
    # Every model answers its select list, in order.
    assert [c["name"] for c in answer["fct_orders"]["columns"]] == [
        "order_id", "customer_id", "order_date", "amount", "paid_total", "balance"]
    assert [c["name"] for c in answer["rpt_region_status"]["columns"]] == ["region", "status"]
    # Lineage checked by hand against the SQL.
    assert lineage_of(answer["stg_orders"], "order_date") == (
        "DATE", "unknown", "cast", "high", [("source", "raw.orders", "ordered_at")])
    assert lineage_of(answer["int_line_revenue"], "revenue")[2:] == (
        "expression", "high", [("model", "stg_order_lines", "qty"), ("model", "stg_products", "price")])
    assert lineage_of(answer["fct_orders"], "balance")[2:] == (
        "expression", "high", [("model", "int_order_payments", "paid_total"), ("model", "stg_orders", "amount")])
    # Through the CTE `pay`, on the outer side of a LEFT JOIN.
    assert lineage_of(answer["fct_orders"], "paid_total")[1:] == (
        "nullable", "direct", "high", [("model", "int_order_payments", "paid_total")])
    # COUNT is never null; COUNT(*) reads no column, so its confidence is unknown.
    assert lineage_of(answer["dim_customers"], "order_count")[1:] == (
        "non_null", "aggregation", "high", [("model", "stg_orders", "order_id")])
    assert lineage_of(answer["fct_daily_sales"], "orders")[1:] == ("non_null", "aggregation", "unknown", [])
    # A set operation says nothing of nullability.
    assert {c["nullability"] for c in answer["rpt_region_status"]["columns"]} == {"unknown"}


def compact_shop_request(workers):
    queries = [{"sql": sql, "dialect": "duckdb", "schema": SHOP["schema"]} for sql in SHOP["models"].values()]
    templates = [{"queryIndex": i, "references": references()} for i in range(len(queries))]
    # A second template of one query with the same options shares its facts.
    templates.append({"queryIndex": 0, "references": references()})
    projections = [{"templateIndex": i, "resourceNames": {"model": name, "package": "shop"}}
                   for i, name in enumerate(SHOP["models"])]
    projections.append({"templateIndex": 12, "resourceNames": {"model": "stg_orders_copy", "package": "shop"}})
    return {"queries": queries, "templates": templates, "projections": projections, "workers": workers}


def test_compact_project_analysis_of_the_dozen_models():
    one = native.analyze_project_queries_compact_json(json.dumps(compact_shop_request(1)))
    four = native.analyze_project_queries_compact_json(json.dumps(compact_shop_request(4)))
    assert one == four
    answer = json.loads(one)
    assert list(answer) == ["strings", "facts", "templates", "analyses", "uniqueQueryCount",
                            "uniqueProjectionCount"]
    strings = answer["strings"]
    assert len(strings) == len(set(strings))
    assert len(answer["facts"]) == len({json.dumps(f) for f in answer["facts"]})
    assert answer["uniqueQueryCount"] == 12 and answer["uniqueProjectionCount"] == 13
    assert answer["templates"][12] == answer["templates"][0]
    # The compact answer says what the project answer says.
    project = json.loads(native.analyze_project_queries_json(json.dumps({"requests": shop_requests()})))
    nullability = ["unknown", "non_null", "nullable"]
    kinds = ["direct", "cast", "expression", "aggregation", "star", "constant"]
    confidence = ["unknown", "high", "medium"]
    for template, element in zip(answer["templates"], project):
        facts, has_star, native_types = template
        assert (has_star, native_types) == (False, False)
        columns = []
        lineage = []
        for index in facts:
            name, type_, null, kind, conf, ups = answer["facts"][index]
            columns.append({"name": strings[name], "type": None if type_ is None else strings[type_],
                            "nullability": nullability[null]})
            lineage.append({"outputColumn": strings[name], "upstreamColumns": [
                {"resourceType": strings[a], "resourceName": strings[b], "columnName": strings[c]} for a, b, c in ups],
                "transformKind": kinds[kind], "confidence": confidence[conf]})
        assert {"columns": columns, "lineageColumns": lineage, "hasStar": False} == element["analysis"]
    # Resource names come back sorted by key, as position pairs.
    index, pairs = answer["analyses"][3]
    assert index == 3
    assert [(strings[k], strings[v]) for k, v in pairs] == [("model", "stg_products"), ("package", "shop")]


def test_compact_answer_exactly():
    request = {
        "queries": [{"sql": "SELECT a, CAST(b AS DATE) AS d FROM t"},
                    {"sql": "WITH c AS (SELECT a FROM t) SELECT a FROM c"},
                    {"sql": "SELECT 1", "dialect": "nope"}],
        "templates": [{"queryIndex": 0, "references": {"t": {"resourceType": "model", "resourceName": "m"}}},
                      {"queryIndex": 0, "richTypeInference": False,
                       "references": {"t": {"resourceType": "model", "resourceName": "m"}}},
                      {"queryIndex": 1, "richTypeInference": False},
                      {"queryIndex": 2},
                      # Asks for the CTE facts, so query 1 is analysed with its
                      # pass-through columns, which template 2 cannot type.
                      {"queryIndex": 1, "recoverCteFacts": True}],
        "projections": [{"templateIndex": 1, "resourceNames": {"z": "m", "a": "x"}}, {"templateIndex": 0}],
    }
    text = native.analyze_project_queries_compact_json(json.dumps(request))
    # Texts interned in first use: each column's upstream triple, its name,
    # its type; the projections' pairs last.
    assert text == (
        '{"strings":["model","m","a","b","d","DATE","x","z"],'
        '"facts":[[2,null,0,0,1,[[0,1,2]]],[4,5,0,1,1,[[0,1,3]]],[2,null,0,0,0,[]]],'
        '"templates":[[[0,1],false,false],[[0,1],false,false],"' + FALLBACK + '",'
        + json.dumps(json.loads(native.analyze_queries_json(json.dumps({"requests": [request["queries"][2]]})))[0]
                     ["error"]) + ',[[2],false,false]],'
        '"analyses":[[1,[[2,6],[7,1]]],[0,[]]],"uniqueQueryCount":3,"uniqueProjectionCount":5}')


def test_compact_empty_request():
    assert native.analyze_project_queries_compact_json('{"queries": [], "templates": [], "projections": []}') == (
        '{"strings":[],"facts":[],"templates":[],"analyses":[],"uniqueQueryCount":0,"uniqueProjectionCount":0}')
    assert native.analyze_project_queries_compact_json('[[], [], []]') == (
        '{"strings":[],"facts":[],"templates":[],"analyses":[],"uniqueQueryCount":0,"uniqueProjectionCount":0}')


class CatalogRequest:
    dialect, quoted_ignore_case, known_functions, known_types = "duckdb", False, [], []
    relations = {"orders": {"id": "INT", "amount": "INT"}}


def test_analyze_compact_binds_and_validates_against_the_catalog():
    catalog = native.ProjectCatalog(CatalogRequest())
    catalog.update_analysis({"orders": ({"id": "BIGINT", "amount": "DATE"}, {"id": "NO", "amount": "YES"})})
    payload = {
        "queries": [
            {"sql": "SELECT id, nope FROM orders", "dialect": "duckdb", "binding_references": [["orders", True]]},
            {"sql": "SELECT amount FROM src", "dialect": "duckdb", "analysis_references": [["orders", "src"]]},
        ],
        "templates": [{"queryIndex": 0}, {"queryIndex": 1}],
        "projections": [],
    }
    answer = catalog.analyze_compact(json.dumps(payload).encode())
    assert isinstance(answer, bytes)
    answer = json.loads(answer)
    assert list(answer)[0] == "validations"
    first, second = answer["validations"]
    assert second is None  # nothing bound: not validated
    assert first["valid"] is False
    (error,) = first["errors"]
    # `nope` spans characters 11 to 15 of the SQL.
    assert (error["code"], error["start"], error["end"], error["line"], error["column"]) == ("B002", 11, 15, 1, 12)
    # The analysis schema is the catalog's analysis relation under the alias.
    strings = answer["strings"]
    facts, _, _ = answer["templates"][1]
    (fact,) = [answer["facts"][i] for i in facts]
    assert (strings[fact[0]], strings[fact[1]]) == ("amount", "DATE")
    # Without the catalog the same request cannot be bound.
    with pytest.raises(ValueError, match="^binding references require a native project catalog$"):
        native.analyze_project_queries_compact_json(json.dumps(payload))


def test_analyze_compact_takes_utf8_bytes_only():
    catalog = native.ProjectCatalog(CatalogRequest())
    empty = b'{"strings":[],"facts":[],"templates":[],"analyses":[],"uniqueQueryCount":0,"uniqueProjectionCount":0}'
    assert catalog.analyze_compact(b'{"queries":[],"templates":[],"projections":[]}') == empty
    with pytest.raises(TypeError, match="payload"):
        catalog.analyze_compact('{"queries":[],"templates":[],"projections":[]}')
    with pytest.raises(ValueError, match="^invalid UTF-8 in payload at byte 13$"):
        catalog.analyze_compact(b'{"queries":["\xc3(x"],"templates":[],"projections":[]}')
    with pytest.raises(ValueError, match="^compact project analysis received an invalid query index$"):
        catalog.analyze_compact(b'{"queries":[],"templates":[{"queryIndex":0}],"projections":[]}')


def test_star_columns_follow_the_declared_order_with_one_reference():
    schema = {"tables": [{"name": "t", "columns": [{"name": c, "type": "INT"} for c in "abc"]}]}
    ref = {"t": {"resourceType": "model", "resourceName": "m"}}
    request = {"queries": [{"sql": "SELECT * FROM t", "schema": schema}], "templates": [
        {"queryIndex": 0, "references": ref, "declaredColumnOrder": ["c", "a"]},
        # A name listed twice takes its last place; unlisted names tie with it
        # and keep their order: b, then a and c.
        {"queryIndex": 0, "references": ref, "declaredColumnOrder": ["a", "b", "a"]},
        # Two references: the select list's order stays.
        {"queryIndex": 0, "references": dict(ref, u=ref["t"]), "declaredColumnOrder": ["c", "a"]},
    ], "projections": []}
    assert native.analyze_project_queries_compact_json(json.dumps(request)) == (
        '{"strings":["model","m","c","INT","a","b"],'
        '"facts":[[2,3,0,0,1,[[0,1,2]]],[4,3,0,0,1,[[0,1,4]]],[5,3,0,0,1,[[0,1,5]]]],'
        '"templates":[[[0,1,2],true,false],[[2,1,0],true,false],[[1,2,0],true,false]],'
        '"analyses":[],"uniqueQueryCount":1,"uniqueProjectionCount":3}')


def template_columns(answer, template):
    """(name, type) of each column of a template result, its star flag and
    its third element."""
    strings, facts = answer["strings"], answer["facts"]
    indices, has_star, flag = template
    return [(strings[facts[i][0]], None if facts[i][1] is None else strings[facts[i][1]]) for i in indices], has_star, flag


def test_native_types_for_duckdb_and_snowflake_over_a_strict_schema():
    strict = {"strict": True, "tables": [{"name": "t", "columns": [
        {"name": "a", "type": "INT"}, {"name": "b", "type": "VARCHAR"}]}]}
    loose = dict(strict, strict=False)
    queries = [
        {"sql": "SELECT a, b FROM t", "dialect": "duckdb", "schema": strict},
        {"sql": "SELECT a, b FROM t", "dialect": "snowflake", "schema": strict},
        # Not a native dialect, a schema that is not strict and has no binding
        # schema, a set operation the native path leaves alone: general types,
        # where VARCHAR reads as TEXT.
        {"sql": "SELECT a, b FROM t", "dialect": "postgres", "schema": strict},
        {"sql": "SELECT a, b FROM t", "dialect": "duckdb", "schema": loose},
        {"sql": "SELECT a, b FROM t INTERSECT SELECT a, b FROM t", "dialect": "duckdb", "schema": strict},
        # A NULL has no type: the native answer says the types need the fallback.
        {"sql": "SELECT a, NULL AS z FROM t", "dialect": "duckdb", "schema": strict},
    ]
    templates = [{"queryIndex": i} for i in range(len(queries))]
    # A template that wants neither CTE facts nor the richer types keeps its
    # query on the general path.
    queries.append(dict(queries[0]))
    templates.append({"queryIndex": len(queries) - 1, "richTypeInference": False})
    answer = json.loads(native.analyze_project_queries_compact_json(json.dumps(
        {"queries": queries, "templates": templates, "projections": []})))
    got = [template_columns(answer, t) for t in answer["templates"]]
    native_ab = ([("a", "INT"), ("b", "VARCHAR")], False, True)
    general_ab = ([("a", "INT"), ("b", "TEXT")], False, False)
    assert got[:5] == [native_ab, native_ab, general_ab, general_ab, general_ab]
    assert got[5] == ([("a", "INT"), ("z", None)], False, FALLBACK)
    assert got[6][2] is False


def test_a_star_over_one_derived_table_is_analysed_in_full():
    strict = {"strict": True, "tables": [{"name": "t", "columns": [
        {"name": "a", "type": "INT"}, {"name": "b", "type": "VARCHAR"}]}]}
    template = {"queryIndex": 0, "recoverCteFacts": True, "declaredColumnOrder": ["b", "a"],
                "references": {"t": {"resourceType": "model", "resourceName": "m"}}}
    names = {}
    for dialect in ("duckdb", "postgres"):
        request = {"queries": [{"sql": "SELECT * FROM (SELECT a, b FROM t) AS s", "dialect": dialect,
                                "schema": strict}], "templates": [template], "projections": []}
        answer = json.loads(native.analyze_project_queries_compact_json(json.dumps(request)))
        columns, has_star, _ = template_columns(answer, answer["templates"][0])
        assert has_star is True
        names[dialect] = [name for name, _ in columns]
    # DuckDB: the star is expanded and ordered as declared. Elsewhere the CTE
    # facts ask for the projections analysis, which leaves the star unexpanded.
    assert names == {"duckdb": ["b", "a"], "postgres": []}


def test_compact_answer_is_the_same_when_a_large_batch_is_analysed_in_chunks():
    # Above 32 MiB of SQL the batch is analysed a few dozen queries at a
    # time; trailing blanks change no position or fact, so the answer must
    # equal the one for the same queries without them.
    base = compact_shop_request(4)
    models = list(SHOP["models"].values())

    def request(pad):
        queries = [{"sql": f"{models[i % len(models)]}\n-- copy {i}\n" + " " * pad, "dialect": "duckdb",
                    "schema": SHOP["schema"]} for i in range(72)]
        templates = [{"queryIndex": i, "references": references()} for i in range(72)]
        projections = [{"templateIndex": i, "resourceNames": {"model": f"m{i}", "package": "shop"}}
                       for i in range(72)]
        return {"queries": queries, "templates": templates, "projections": projections,
                "workers": base["workers"]}

    large = request(480 * 1024)
    assert sum(len(q["sql"]) for q in large["queries"]) > 32 << 20
    chunked = native.analyze_project_queries_compact_json(json.dumps(large))
    whole = native.analyze_project_queries_compact_json(json.dumps(request(0)))
    answer = json.loads(chunked)
    assert answer["uniqueQueryCount"] == 72 and answer["facts"]
    assert chunked == whole


def test_queries_repeating_a_schema_text_each_read_their_own_schema():
    # Byte-equal schema texts share one reading; any other text, even one
    # differing in a single type or only in its spacing, is read on its own.
    bigint = '{"tables":[{"name":"t","columns":[{"name":"a","type":"BIGINT"}]}]}'
    varchar = '{"tables":[{"name":"t","columns":[{"name":"a","type":"VARCHAR"}]}]}'
    spaced = '{"tables": [{"name":"t","columns":[{"name":"a","type":"VARCHAR"}]}]}'
    schemas = [bigint, bigint, varchar, bigint, spaced, "null", bigint]
    expected = ["BIGINT", "BIGINT", "TEXT", "BIGINT", "TEXT", None, "BIGINT"]
    for workers in (1, 4):
        requests = ",".join('{"sql":"SELECT a FROM t","schema":%s}' % s for s in schemas)
        text = native.analyze_project_queries_json('{"requests":[%s],"workers":%d}' % (requests, workers))
        types = [e["analysis"]["columns"][0]["type"] for e in json.loads(text)]
        assert types == expected


def self_join_chain(levels, base):
    # c_i joins c_{i-1} to itself USING (a): a star over it doubles its
    # columns at each level, 2^40 of them at the last.
    ctes = [f"c0 AS ({base})"] + [f"c{i} AS (SELECT * FROM c{i - 1} AS x JOIN c{i - 1} AS y USING (a))"
                                  for i in range(1, levels + 1)]
    return "WITH " + ", ".join(ctes) + f" SELECT * FROM c{levels}"


STAR_GROWTH_CHILD = """
import json, resource, sys
resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
sys.path.insert(0, sys.argv[1])
import vantrel._native as native
print(native.analyze_queries_json(sys.stdin.read()))
"""


def test_star_growth_ends_in_the_node_budget_error():
    # Run apart, under a memory cap and a time limit: a regression would
    # take all memory.
    import subprocess
    import sys
    schema = {"tables": [{"name": "t", "columns": [{"name": "a", "type": "INT"}, {"name": "v", "type": "INT"}]}]}
    requests = [{"sql": self_join_chain(40, "SELECT 1 AS a, 2 AS v")},
                {"sql": self_join_chain(40, "SELECT a, v FROM t"), "schema": schema},
                {"sql": self_join_chain(3, "SELECT 1 AS a, 2 AS v")}]
    done = subprocess.run([sys.executable, "-c", STAR_GROWTH_CHILD, str(pathlib.Path(native.__file__).parents[1])],
                          input=json.dumps({"requests": requests}), capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-2000:]
    answer = json.loads(done.stdout)
    for element in answer[:2]:
        assert list(element) == ["error"]
        assert "E_GUARD_AST_BUDGET_EXCEEDED: value " in element["error"]
        assert element["error"].endswith("exceeds configured limit 1000000")
    # Three levels: a, then 2^3 v's.
    assert [p["name"] for p in answer[2]["analysis"]["projections"]] == ["a"] + ["v"] * 8
    # The column references read the query as written: no star is expanded.
    references = json.loads(native.analyze_column_references_json(json.dumps(
        {"sql": self_join_chain(40, "SELECT a, v FROM t"), "schema": schema, "column": "a", "target_tables": ["t"]})))
    assert references["parsed"] is True
