"""Reference calls found in SQL text without parsing it."""
import pytest

import vantrel._native as native


def ref(kind, first, second=None):
    return (kind, first, second, None)


CASES = [
    # (sql, list of references, or None when the text cannot be read statically)
    ("SELECT 1", []),
    ("SELECT * FROM __ref('orders') o JOIN __source(\"raw\") r", [ref("ref", "orders"), ref("source", "raw")]),
    ("SELECT * FROM __ref('orders') JOIN __source(\"raw\", x)", None),
    ("__dbt_ref('pkg', 'model')", [ref("dbt_ref", "pkg", "model")]),
    ("__dbt_ref( model )", [ref("dbt_ref", "model")]),
    ("__dbt_ref('pkg' ,\n model )", [ref("dbt_ref", "pkg", "model")]),
    ("__dbt_ref('pkg',)", None),
    ("__seed(s) __udf(\"f\")", [ref("seed", "s"), ref("udf", "f")]),
    ("__ref(\n\t'a'\r\n)", [ref("ref", "a")]),
    ("__ref(orders)", [ref("ref", "orders")]),
    ("__ref(o1_x)", [ref("ref", "o1_x")]),
    ("__ref(_orders)", None),
    ("__ref(1)", None),
    ("__ref(orders_é)", None),
    ("__ref('é')", [ref("ref", "é")]),
    ("__ref('o''brien')", [ref("ref", "o''brien")]),
    ('__ref("a""b")', [ref("ref", 'a""b')]),
    ("__ref('a') + __ref('a')", [ref("ref", "a"), ref("ref", "a")]),
    ("x__ref('a')", [ref("ref", "a")]),
    ("__ref()", None),
    ("__ref('a' 'b')", None),
    ("__source('a', 'b')", None),
    ("__ref('x'", None),
    ("__ref('x", None),
    # Comments and quoted text hide calls.
    ("-- __ref('x')", []),
    ("-- __ref('x')\n__seed('y')", [ref("seed", "y")]),
    ("/* __seed('y') */", []),
    ("'__ref(''z'')'", []),
    ('"__ref(\'z\')"', []),
    ("`__ref('x')`", []),
    ("$$ __ref('w') $$", []),
    ("$t$ __ref('w') $t$", []),
    ("a$$b __ref('x')", [ref("ref", "x")]),
    ("__REF('x')", []),
    # Any table-function call outside comments and quotes makes the text unreadable.
    ("select __table_fn('f')", None),
    ("__ref('a') __table_fn('f')", None),
    ("-- __table_fn('f')\n__ref('a')", [ref("ref", "a")]),
    # Unterminated spans anywhere.
    ("SELECT 'abc", None),
    ("__ref('a') /* open", None),
    ("__ref('a') $$ open", None),
]


@pytest.mark.parametrize("sql,expected", CASES)
def test_static_references(sql, expected):
    assert native.extract_static_sql_references(sql) == expected
