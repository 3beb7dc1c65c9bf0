"""prepare_lint_sql: template constructs become placeholders, with where each
stood, and the CTEs template code refers to are listed. Positions are byte
offsets (both texts are ASCII or the answer is None)."""
import pytest

import vantrel._native as native


class Request:
    def __init__(self, expanded, before_expansion="", prior_sites=(), dialect=""):
        self.expanded = expanded
        self.before_expansion = before_expansion
        self.prior_sites = list(prior_sites)
        self.dialect = dialect


def ph(n, sql_start, source_start, source_text):
    name = f"__vnt_lint_{n}__"
    return (name, sql_start, sql_start + len(name), source_start, source_start + len(source_text), source_text)


CASES = [
    # (why, request, (sql, placeholders, referenced_ctes) or None)
    ("no constructs", Request("select 1"), ("select 1", [], [])),
    ("dotted project variable", Request("select @@a.b:c, 1"),
     ("select __vnt_lint_0__, 1", [ph(0, 7, 7, "@@a.b:c")], [])),
    ("two reference calls in order", Request("select * from __ref('a') join __source('s', 't')"),
     ("select * from __vnt_lint_0__ join __vnt_lint_1__",
      [ph(0, 14, 14, "__ref('a')"), ph(1, 34, 30, "__source('s', 't')")], [])),
    ("a variable inside a call's arguments is part of the call", Request("x __ref(@@v) y"),
     ("x __vnt_lint_0__ y", [ph(0, 2, 2, "__ref(@@v)")], [])),
    ("interpolation", Request("a ${b} c"), ("a __vnt_lint_0__ c", [ph(0, 2, 2, "${b}")], [])),
    ("quoted name", Request("a @'x y' c"), ("a __vnt_lint_0__ c", [ph(0, 2, 2, "@'x y'")], [])),
    ("macro call with a quoted closing parenthesis", Request("a @m(')', (1)) c"),
     ("a __vnt_lint_0__ c", [ph(0, 2, 2, "@m(')', (1))")], [])),
    ("macro name", Request("a @m c"), ("a __vnt_lint_0__ c", [ph(0, 2, 2, "@m")], [])),
    ("unfinished constructs stay", Request("__ref ('a') @1 ${x @'y"), ("__ref ('a') @1 ${x @'y", [], [])),
    ("constructs in strings and comments are text", Request("'@@a' \"@@b\" -- @@c\n/* @@d */"),
     ("'@@a' \"@@b\" -- @@c\n/* @@d */", [], [])),
    ("backticks quote in a backtick dialect", Request("`@@a`", dialect="bigquery"), ("`@@a`", [], [])),
    # The rules read PostgreSQL and SQL Server as quoting with double quotes
    # only: a backtick there is text, and what it holds is a construct.
    ("backticks are no quotes in PostgreSQL", Request("select `@@x` from t", dialect="postgres"),
     ("select `__vnt_lint_0__` from t", [ph(0, 8, 8, "@@x")], [])),
    ("backticks are no quotes in SQL Server", Request("select `@@x` from t", dialect="tsql"),
     ("select `__vnt_lint_0__` from t", [ph(0, 8, 8, "@@x")], [])),
    ("backticks quote in DuckDB", Request("select `@@x` from t", dialect="duckdb"), ("select `@@x` from t", [], [])),
    ("a call name ending a word", Request("x__ref('a')"), ("x__vnt_lint_0__", [ph(0, 1, 1, "__ref('a')")], [])),
    ("non-ASCII expanded", Request("select 'é'"), None),
    ("non-ASCII before expansion", Request("select 1", "select 'é'"), None),
    ("CTE named in a construct", Request("WITH Orders AS (select 1) select * from __ref(orders, other)"),
     ("WITH Orders AS (select 1) select * from __vnt_lint_0__", [ph(0, 40, 40, "__ref(orders, other)")],
      ["orders"])),
    ("prior site opening a CTE body", Request("with a as (select 1), b as (select 2) select 1",
                                              "with a as (select 1), b as (@@x) select 1", [28]),
     ("with a as (select 1), b as (select 2) select 1", [], ["a", "b"])),
    ("prior site elsewhere", Request("with a as (select 1) select 1", "with a as (select 1) select @@x", [28]),
     ("with a as (select 1) select 1", [], [])),
    ("prior site at zero", Request("select 1", "x", [0]), ("select 1", [], [])),
    ("prior site at the end", Request("select 1", "x", [1]), ("select 1", [], [])),
    ("prior site past the end", Request("select 1", "x", [2]), None),
]


@pytest.mark.parametrize("request_,expected", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_prepare(request_, expected):
    assert native.prepare_lint_sql(request_) == expected


def test_placeholders_frame_their_names():
    sql, placeholders, _ = native.prepare_lint_sql(Request("select @@a, __ref('b'), @c(1)"))
    for name, a, b, s, e, text in placeholders:
        assert sql[a:b] == name
        assert "select @@a, __ref('b'), @c(1)"[s:e] == text
