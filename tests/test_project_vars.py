"""Static project variables: "@@name" replaced in SQL texts, one status per text."""
import pytest

import vantrel._native as native

UNCHANGED, SUBSTITUTED, NOT_STATIC = 0, 1, 2
X = [("x", "1")]

CASES = [
    # (sql, variables, (status, text))
    ("select 1", X, (UNCHANGED, None)),
    ("", X, (UNCHANGED, None)),
    ("select @@x", X, (SUBSTITUTED, "select 1")),
    ("@@x@@x", X, (SUBSTITUTED, "11")),
    ("é @@x", X, (SUBSTITUTED, "é 1")),
    ("select @@x", [("x", "ü")], (SUBSTITUTED, "select ü")),
    ("select @@x, @@x2", X, (NOT_STATIC, None)),
    # References inside quoted strings are replaced too, values as given.
    ("select '@@x'", X, (SUBSTITUTED, "select '1'")),
    ("select '@@x'", [("x", "a'b")], (SUBSTITUTED, "select 'a'b'")),
    ("select 'it''s @@x'", X, (SUBSTITUTED, "select 'it''s 1'")),
    ('select "@@x"', X, (SUBSTITUTED, 'select "1"')),
    ("select `a@@x`", X, (SUBSTITUTED, "select `a1`")),
    ("select 'a\"@@x'", X, (SUBSTITUTED, "select 'a\"1'")),
    # A backslash does not escape: the string closes after it, and the last
    # quote is left open.
    ("select 'a\\' @@x'", X, (NOT_STATIC, None)),
    ("select '@@x", X, (NOT_STATIC, None)),
    # Comments are never touched.
    ("select 1 -- @@y", X, (UNCHANGED, None)),
    ("select 1 -- @@y\n, @@x", X, (SUBSTITUTED, "select 1 -- @@y\n, 1")),
    ("select 1 /* @@y */", X, (UNCHANGED, None)),
    ("/* a */ @@x", X, (SUBSTITUTED, "/* a */ 1")),
    ("select @@x /* open", X, (NOT_STATIC, None)),
    ("select '--' @@x", X, (SUBSTITUTED, "select '--' 1")),
    # Three "@" are no reference.
    ("select @@@x", X, (UNCHANGED, None)),
    ("select @@@x, @@x", X, (SUBSTITUTED, "select @@@x, 1")),
    ("select @@@", X, (UNCHANGED, None)),
    ("select @@@xé", X, (NOT_STATIC, None)),
    # Dynamic and malformed references.
    ("select @@ENV:HOME", X, (NOT_STATIC, None)),
    ("select @@CTX:run", X, (NOT_STATIC, None)),
    ("select @@1x", X, (NOT_STATIC, None)),
    ("select @@", X, (NOT_STATIC, None)),
    ("select @@ x", X, (NOT_STATIC, None)),
    ("select @@xé", X, (NOT_STATIC, None)),
    ("select @@X", X, (NOT_STATIC, None)),
    ("select @@x", [], (NOT_STATIC, None)),
    # The name runs over letters, digits and "_"; a dot ends it.
    ("select @@x_1.col", [("x_1", "t")], (SUBSTITUTED, "select t.col")),
    ("select @@x_1.col", X, (NOT_STATIC, None)),
    ("select @@_a", [("_a", "v")], (SUBSTITUTED, "select v")),
    # The last pair of a repeated name wins.
    ("@@x", [("x", "1"), ("x", "2")], (SUBSTITUTED, "2")),
]


@pytest.mark.parametrize("sql,variables,expected", CASES)
def test_substitution(sql, variables, expected):
    assert native.substitute_static_project_vars([sql], variables) == [expected]


def test_results_follow_input_order():
    sqls = ("select @@x", "select 1", "select @@y", "@@y @@x")
    variables = (("x", "1"), ("y", "2"))
    assert native.substitute_static_project_vars(sqls, variables) == [
        (SUBSTITUTED, "select 1"), (UNCHANGED, None), (SUBSTITUTED, "select 2"), (SUBSTITUTED, "2 1"),
    ]
    assert native.substitute_static_project_vars([], X) == []
