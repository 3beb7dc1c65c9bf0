"""ProjectCatalog: a project's relations kept across calls.

The life cycle (build, add relations and overrides, payloads, binding
results, inferred schemas) with expected values written from what each
method is for; the borrow rules (a change while another call reads is
refused, never raced); and many threads on one catalog.
"""
import json
import threading

import pytest

import vantrel._native as native

ORDERS = {"order_id": "INT", "amount": None, "note": ""}
GUARD = {"maxParserDepth": 1024, "maxInputBytes": 16777216, "maxTokens": 1000000, "maxAstNodes": 1000000,
         "maxAstDepth": 512, "maxParenthesisDepth": 512, "maxFunctionCallDepth": 512}


class Request:
    def __init__(self, dialect="postgres", quoted_ignore_case=False, known_functions=(), known_types=(),
                 relations=None):
        self.dialect = dialect
        self.quoted_ignore_case = quoted_ignore_case
        self.known_functions = known_functions
        self.known_types = known_types
        self.relations = {"orders": dict(ORDERS)} if relations is None else relations


def catalog(**kw):
    return native.ProjectCatalog(Request(**kw))


def table(name, columns):
    return {"name": name, "schema": None,
            "columns": [{"name": c, "type": t, "nullable": None, "primaryKey": False, "unique": False,
                         "references": None} for c, t in columns],
            "aliases": [], "primaryKey": [], "uniqueKeys": [], "foreignKeys": []}


def options(check_types, known_functions=(), known_types=()):
    return {"known_functions": list(known_functions), "known_types": list(known_types), "complexity_guard": GUARD,
            "check_types": check_types, "check_references": True, "strict": True, "semantic": True,
            "strict_syntax": False}


def payload(cat, requests):
    return json.loads(cat.validation_payload(requests))


ORDERS_TABLE = table("orders", [("order_id", "INT"), ("amount", "UNKNOWN"), ("note", "")])


def test_payload_of_a_catalog_relation():
    cat = catalog(known_functions=["my_fn"], known_types=("money",))
    assert payload(cat, [("SELECT order_id FROM orders", [("orders", True)], {})]) == [{
        "sql": "SELECT order_id FROM orders", "dialect": "postgresql",
        "schema": {"tables": [ORDERS_TABLE], "strict": True},
        "options": options(True, ["my_fn"], ["money"]), "quoted_ignore_case": False}]


def test_payload_is_compact_and_reads_back_as_validation_requests():
    cat = catalog()
    text = cat.validation_payload([("SELECT order_idd FROM orders", [("orders", True)], {})])
    assert " " not in text.replace("SELECT order_idd FROM orders", "")
    assert json.loads(native.validate_sql_with_schemas_json(text)) == [{"valid": False, "errors": [{
        "message": "Unknown column 'order_idd' in table 'orders'", "line": 1, "column": 17, "severity": "error",
        "code": "E201", "start": 7, "end": 16}]}]


@pytest.mark.parametrize("dialect,check_types", [("duckdb", True), ("POSTGRES", True), ("SnowFlake", True),
                                                 ("bigquery", True), ("mysql", False), ("", False),
                                                 ("clickhouse", False)])
def test_type_checks_follow_the_dialect(dialect, check_types):
    [request] = payload(catalog(dialect=dialect), [("SELECT 1", [], {})])
    assert request["options"] == options(check_types)
    assert request["schema"] == {"tables": [], "strict": True}


def test_resolving_references():
    cat = catalog()
    own = {"orders": {"x": "TEXT"}}
    # The request's own relation wins, once; a second reference falls back.
    [first] = payload(cat, [("q", [("orders", False), ("orders", True), ("orders", False)], own)])
    assert first["schema"]["tables"] == [table("orders", [("x", "TEXT")]), ORDERS_TABLE, table("orders", [])]
    # Unknown to both: a table known by name only, unless it must come from the catalog.
    [second] = payload(cat, [("q", [("events", False)], {})])
    assert second["schema"]["tables"] == [table("events", [])]
    with pytest.raises(ValueError) as e:
        cat.validation_payload([("q", [("events", True)], {})])
    assert str(e.value) == "binding catalog has no relation events"
    # Names are matched exactly.
    with pytest.raises(ValueError) as e:
        cat.validation_payload([("q", [("Orders", True)], {})])
    assert str(e.value) == "binding catalog has no relation Orders"
    assert cat.validation_payload([]) == "[]"


def test_quoted_ignore_case_folds_built_names():
    cat = catalog(quoted_ignore_case=True, relations={"orders": {"order_id": "INT"}})
    [request] = payload(cat, [("SELECT 1", [("orders", True)], {})])
    assert request["schema"]["tables"] == [table("ORDERS", [("ORDER_ID", "INT")])]
    assert request["quoted_ignore_case"] is True


def test_update_and_copy():
    cat = catalog()
    cat.update_relations({"orders": {"id": "BIGINT"}, "customers": {"id": None}})
    copy = cat.with_relations({"events": {"at": "TIMESTAMP"}})
    cat.update_relations({"customers": {"name": "TEXT"}})
    refs = [("orders", True), ("customers", True)]
    assert payload(cat, [("q", refs, {})])[0]["schema"]["tables"] == [
        table("orders", [("id", "BIGINT")]), table("customers", [("name", "TEXT")])]
    # The copy keeps what it was given and does not see later changes.
    assert payload(copy, [("q", refs + [("events", True)], {})])[0]["schema"]["tables"] == [
        table("orders", [("id", "BIGINT")]), table("customers", [("id", "UNKNOWN")]),
        table("events", [("at", "TIMESTAMP")])]
    with pytest.raises(ValueError, match="^binding catalog has no relation events$"):
        cat.validation_payload([("q", [("events", True)], {})])


def test_override_indexes():
    cat = catalog()
    assert [cat.register_override({"orders": {"a": None}}) for _ in range(3)] == [0, 1, 2]
    assert cat.with_relations({}).register_override({}) == 0


def test_update_analysis_takes_the_nullability_order():
    cat = catalog()
    assert cat.update_analysis({"r": ({"a": "INT", "b": "TEXT"}, {"b": "nullable", "a": "non_null", "c": None})}) is None
    with pytest.raises(ValueError, match="^expected tuple of length 2, but got tuple of length 3$"):
        cat.update_analysis({"r": ({}, {}, {})})


def test_binding_results():
    cat = catalog()
    results = cat.binding_results([
        ("SELECT order_idd FROM orders", [("orders", True)], {}),
        ("SELECT 1", [], {}),
        ("SELECT x FROM t", [("t", False)], {"t": {"x": "INT"}}),
        ("SELECT x FROM orders", [("orders", True)], {}),
    ])
    assert results == [
        [("B002", "Unknown column 'order_idd' in table 'orders' (context: SELECT)", 1, 8, 7, 16, "error")],
        [],
        [],
        [("B002", "Unknown column 'x' in table 'orders' (context: SELECT)", 1, 8, 7, 8, "error")],
    ]
    assert cat.binding_results([]) == []
    with pytest.raises(ValueError, match="^binding catalog has no relation nope$"):
        cat.binding_results([("SELECT 1", [], {}), ("SELECT 1", [("nope", True)], {})])


def test_binding_results_compare_quoted_names_in_token_mode():
    # A quoted schema column matches the same name quoted in the SQL, not an
    # unquoted spelling that folds differently; messages show the SQL's spelling.
    cat = catalog(relations={"t": {'"Amount"': "INT"}})
    assert cat.binding_results([('SELECT "Amount" FROM t', [("t", True)], {})]) == [[]]
    assert cat.binding_results([("SELECT amount FROM t", [("t", True)], {})]) == [
        [("B002", "Unknown column 'amount' in table 't' (context: SELECT)", 1, 8, 7, 13, "error")]]


def test_inferred_schema():
    cat = catalog()
    sql = 'SELECT "Order Id", total AS "Total", t.x FROM t'
    assert cat.inferred_schema(sql, {"Order Id": "INT", "total": None, "Total": "TEXT", "x": "INT"}, {}) == {
        '"Order Id"': "INT", "total": None, '"Total"': "TEXT", "x": "INT"}
    # A quoted input column gives the spelling of a name the query does not select.
    assert cat.inferred_schema("SELECT * FROM t", {"Mixed": "INT"}, {"t": {'"Mixed"': "INT"}}) == {'"Mixed"': "INT"}
    with pytest.raises(ValueError):
        cat.inferred_schema("SELECT FROM WHERE", {}, {})


def test_constructor_failures():
    with pytest.raises(ValueError) as e:
        catalog(dialect="nosuch")
    assert str(e.value) == "Parse error at line 0, column 0: Unknown dialect: nosuch"
    with pytest.raises(TypeError) as e:
        catalog(known_functions="abc")
    assert str(e.value) == "argument 'request': failed to extract field CatalogInput.known_functions"
    with pytest.raises(TypeError) as e:
        catalog(quoted_ignore_case=1)
    assert str(e.value) == "argument 'request': failed to extract field CatalogInput.quoted_ignore_case"
    with pytest.raises(TypeError) as e:
        catalog(relations={"t": {"a": 42}})
    assert str(e.value) == "argument 'request': failed to extract field CatalogInput.relations"

    class NoRelations:
        dialect, quoted_ignore_case, known_functions, known_types = "postgres", False, [], []

    with pytest.raises(AttributeError):
        native.ProjectCatalog(NoRelations())
    assert catalog(known_functions=("a", "b")) is not None


def test_method_argument_failures_leave_the_catalog_as_it_was():
    cat = catalog()
    with pytest.raises(TypeError) as e:
        cat.update_relations({"orders": {"a": 1}})
    assert str(e.value).startswith("argument 'relations': ")
    with pytest.raises(TypeError):
        cat.update_relations([("orders", {})])
    with pytest.raises(TypeError):
        native.ProjectCatalog.validation_payload(object(), [])
    assert payload(cat, [("q", [("orders", True)], {})])[0]["schema"]["tables"] == [ORDERS_TABLE]


class ChangesTheCatalog:
    """A request sequence whose reading calls a changing method of the
    catalog that is reading it."""

    def __init__(self, cat):
        self.cat = cat
        self.seen = None

    def __len__(self):
        return 1

    def __getitem__(self, i):
        if i > 0:
            raise IndexError
        try:
            self.cat.update_relations({"x": {}})
        except RuntimeError as e:
            self.seen = str(e)
        return ("SELECT 1", [], {})


def test_a_change_while_a_reader_holds_the_catalog_is_refused():
    cat = catalog()
    requests = ChangesTheCatalog(cat)
    assert cat.validation_payload(requests) != ""
    assert requests.seen == "Already borrowed"
    # The borrow was given back: changes work again.
    cat.update_relations({"x": {}})


HEAVY = " UNION ALL ".join(f"SELECT order_id + {i} AS v FROM orders WHERE amount > {i}" for i in range(300))


def test_eight_threads_read_and_change_one_catalog():
    cat = catalog()
    requests = [(HEAVY, [("orders", True)], {}), ("SELECT order_idd FROM orders", [("orders", True)], {})]
    expected = cat.binding_results(requests)
    errors, refused, answers = [], [], []

    def reader():
        for _ in range(6):
            try:
                answers.append(cat.binding_results(requests))
            except BaseException as e:  # noqa: B902 - any escape is a finding
                errors.append(e)

    def writer():
        for i in range(300):
            try:
                cat.update_relations({f"extra_{i}": {"a": "INT"}})
                cat.register_override({})
            except RuntimeError as e:
                refused.append(str(e))
            except BaseException as e:  # noqa: B902
                errors.append(e)

    threads = [threading.Thread(target=reader) for _ in range(6)] + [threading.Thread(target=writer) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    assert answers == [expected] * 36
    assert set(refused) <= {"Already borrowed"}
