"""Model SQL made plain for analysis: normalize_analysis_sql,
normalize_analysis_sqls and normalize_dialect_sql, as a caller uses them."""
import collections
import dataclasses
import threading

import pytest

import vantrel._native as native


@dataclasses.dataclass
class Request:
    sql: str
    dialect: str = "duckdb"
    stubs: dict = dataclasses.field(default_factory=dict)
    placeholders: dict = dataclasses.field(default_factory=dict)


class Fails:
    def __init__(self, message):
        self.message = message


TABLE_FN = "invalid table-function analysis input: "
SQL_INPUT = "invalid SQL analysis input: "

# (sql, dialect, stubs, placeholders, expected text or Fails)
ANALYSIS_CASES = [
    # Reference calls: the stub of the (last) name, else the bare name.
    ('select * from __ref("orders")', "duckdb", {"orders": "analytics.orders"}, {},
     "select * from analytics.orders"),
    ('select * from __ref("orders")', "duckdb", {}, {}, "select * from orders"),
    ('select * from __seed("countries")', "duckdb", {"countries": "s.c"}, {}, "select * from s.c"),
    ('from __source("raw", "events")', "duckdb", {"events": "raw_db.events", "raw": "no"}, {},
     "from raw_db.events"),
    ('from __source("raw" ,\n "events")', "duckdb", {}, {}, "from events"),
    ('from __dbt_ref("pkg", "orders")', "duckdb", {"orders": "analytics.orders"}, {}, "from orders"),
    ('from __ref( "orders" )', "duckdb", {"orders": "x"}, {}, 'from __ref( "orders" )'),
    ('from __ref("")', "duckdb", {}, {}, 'from __ref("")'),
    ('from __REF("a")', "duckdb", {}, {}, 'from __REF("a")'),
    ('__ref("a") join __ref("b")', "duckdb", {"b": "bb"}, {}, "a join bb"),
    ('x__ref("a")', "duckdb", {}, {}, "xa"),
    ('__ref("é")', "duckdb", {"é": "t_é"}, {}, "t_é"),
    # Function markers.
    ('select __udf("fx") (a, b)', "duckdb", {}, {}, "select __vantrel_udf_fx(a, b)"),
    ('select __udf("fx")(a)', "duckdb", {}, {}, "select __vantrel_udf_fx(a)"),
    ('select __udf("fx") + 1', "duckdb", {}, {}, 'select __udf("fx") + 1'),
    ('select __udf("fx")', "duckdb", {}, {}, 'select __udf("fx")'),
    ('select __udf("fx")  ', "duckdb", {}, {}, 'select __udf("fx")  '),
    ('select __udf("1x")(a)', "duckdb", {}, {}, 'select __udf("1x")(a)'),
    ("from __table_fn(\"split\")(col, ')')", "duckdb", {}, {}, "from __vantrel_table_function_split"),
    ("from __table_fn(\"split\")(col, ')') t", "duckdb", {"__vantrel_table_function_split": "(select 1)"}, {},
     "from (select 1) t"),
    ('from __table_fn("f")(__udf("g")(x)) t', "duckdb", {}, {}, "from __vantrel_table_function_f t"),
    ('from __table_fn("f")(a /* ) */, `)`, $$)$$)', "duckdb", {}, {}, "from __vantrel_table_function_f"),
    ('from __table_fn("f")(a', "duckdb", {}, {}, Fails(TABLE_FN + "Parenthesis")),
    ('from __table_fn("f")(a /* b', "duckdb", {}, {}, Fails(TABLE_FN + "BlockComment")),
    ("from __table_fn(\"f\")(a, 'b", "duckdb", {}, {}, Fails(TABLE_FN + "Quote")),
    ('from __table_fn("f") x', "duckdb", {}, {}, 'from __table_fn("f") x'),
    # A stub may hold markers and placeholders that later steps rewrite.
    ('from __ref("m")', "duckdb", {"m": '__table_fn("f")(1) where r = @@@region'}, {"region": "42"},
     "from __vantrel_table_function_f where r = 42"),
    # Placeholders: replaced last, their values rewritten by nothing.
    ("where r = @@@region", "duckdb", {}, {"region": "42"}, "where r = 42"),
    ("where r = @@@other", "duckdb", {}, {"region": "42"}, "where r = @@@other"),
    ("where r = @@@région", "duckdb", {}, {"région": "'fr'"}, "where r = 'fr'"),
    ("where r = @@@region_2x", "duckdb", {}, {"region": "1"}, "where r = @@@region_2x"),
    ("@@@a", "duckdb", {}, {"a": '__ref("x")'}, '__ref("x")'),
    ("@@@a@@@b", "duckdb", {}, {"a": "1", "b": "2"}, "12"),
    # Snowflake subscripts, only for that dialect.
    ("select v:items[i + 1] from t", "snowflake", {}, {}, "select GET(v:items, i + 1) from t"),
    ("select v:items[i + 1] from t", "SnowFlake", {}, {}, "select GET(v:items, i + 1) from t"),
    # A name with blanks around it is no dialect at all: refused, not read as
    # another dialect whose SQL passes unchanged.
    ("select v:items[i + 1] from t", " snowflake", {}, {},
     Fails("unsupported Varilex dialect ' snowflake': Parse error at line 0, column 0: Unknown dialect:  snowflake")),
    ("select v:items[i + 1] from t", "duckdb", {}, {}, "select v:items[i + 1] from t"),
    ("select v:items[@@@n] from t", "snowflake", {}, {"n": "1"}, "select GET(v:items, 1) from t"),
    ("select /* open", "snowflake", {}, {}, Fails(SQL_INPUT + "BlockComment")),
    ("select /* open", "duckdb", {}, {}, "select /* open"),
    ("select 'open", "snowflake", {}, {}, Fails(SQL_INPUT + "Quote")),
    # Every step in one text.
    ('select __udf("f")(v:a[i - 1]) from __ref("t") where d = @@@d', "snowflake", {"t": "db.t"}, {"d": "1"},
     "select __vantrel_udf_f(GET(v:a, i - 1)) from db.t where d = 1"),
    ("", "duckdb", {}, {}, ""),
]

# (sql, expected text or Fails) for the dialect snowflake
SNOWFLAKE_CASES = [
    ("v:items[i + 1]", "GET(v:items, i + 1)"),
    ("v:items[0]", "v:items[0]"),
    ("v:items[ 12 ]", "v:items[ 12 ]"),
    ("v:items['key']", "v:items['key']"),
    ("v:items['it''s']", "v:items['it''s']"),
    ('v:items["Key"]', 'v:items["Key"]'),
    ("v:items[idx]", "v:items[idx]"),
    ("v:items[$idx]", "GET(v:items, $idx)"),
    ("arr[i + 1]", "arr[i + 1]"),
    ("v:a[x:b[i + 1]]", "GET(v:a, GET(x:b, i + 1))"),
    ("arr[x:b[i + 1]]", "arr[GET(x:b, i + 1)]"),
    ("v:a /* note */ [i + 1]", "GET(v:a /* note */ , i + 1)"),
    ("v:a /* x */ /* y */\n[i]", "v:a /* x */ /* y */\n[i]"),
    ("v:a /* x */ /* y */\n[i+0]", "GET(v:a /* x */ /* y */\n, i+0)"),
    ("src.v:a.b[n - 1]", "GET(src.v:a.b, n - 1)"),
    ('"Src".v:"a b":c[n - 1]', 'GET("Src".v:"a b":c, n - 1)'),
    ("v:a[i+1][j+1]", "GET(v:a, i+1)[j+1]"),
    # A path that goes on after a rewritten subscript takes its GET form in.
    ("v:a[i + 1]:b[j - 1]", "GET(GET(v:a, i + 1):b, j - 1)"),
    ('v:a[i + 1]."B c".d[j + 0]', 'GET(GET(v:a, i + 1)."B c".d, j + 0)'),
    ("v:a[i + 1] :b[j - 1]", "GET(v:a, i + 1) :b[j - 1]"),
    ("v:a[i + 1] + w:b[j * 2]", "GET(v:a, i + 1) + GET(w:b, j * 2)"),
    ("v:a[]", "GET(v:a, )"),
    ("v:a[i + 1", "v:a[i + 1"),
    ("v:a[[i + 1]", "v:a[[i + 1]"),
    ("v:a[x] ]", "v:a[x] ]"),
    ("'v:a[i + 1]'", "'v:a[i + 1]'"),
    ("'it\\'s v:a[i + 1]'", "'it\\'s v:a[i + 1]'"),
    ("-- v:a[i + 1]\nv:b[i + 1]", "-- v:a[i + 1]\nGET(v:b, i + 1)"),
    ("$$ v:a[i + 1] $$ v:b[1+1]", "$$ v:a[i + 1] $$ GET(v:b, 1+1)"),
    # A "$$" string that never ends is quoted text that never ends.
    ("$$ v:a[i + 1]", Fails(SQL_INPUT + "Quote")),
    ("$t$ v:a[i + 1] $t$", "$t$ v:a[i + 1] $t$"),
    ("`v:a[i + 1]`", "`v:a[i + 1]`"),
    ("v:a[' ] ' || x]", "GET(v:a, ' ] ' || x)"),
    ("v:é[i + 1] é", "v:é[i + 1] é"),
    ("e:é_x[i + 1]", "e:é_x[i + 1]"),
    ("x /* open", Fails(SQL_INPUT + "BlockComment")),
    ("v:a[i + 1] 'open", Fails(SQL_INPUT + "Quote")),
    ("$t$ open", Fails(SQL_INPUT + "Quote")),
    ("", ""),
]


def run(callable_, *args):
    try:
        return callable_(*args)
    except ValueError as e:
        return Fails(str(e))


def same(got, expected):
    if isinstance(expected, Fails):
        return isinstance(got, Fails) and got.message == expected.message
    return got == expected


@pytest.mark.parametrize("sql,dialect,stubs,placeholders,expected", ANALYSIS_CASES)
def test_normalize_analysis_sql(sql, dialect, stubs, placeholders, expected):
    got = run(native.normalize_analysis_sql, Request(sql, dialect, stubs, placeholders))
    assert same(got, expected), (got if not isinstance(got, Fails) else got.message)


@pytest.mark.parametrize("sql,expected", SNOWFLAKE_CASES)
def test_normalize_dialect_sql_snowflake(sql, expected):
    got = run(native.normalize_dialect_sql, sql, "snowflake")
    assert same(got, expected), (got if not isinstance(got, Fails) else got.message)
    # The whole normalization does the same for SQL without markers.
    assert same(run(native.normalize_analysis_sql, Request(sql, "snowflake")), expected)


@pytest.mark.parametrize("dialect", ["duckdb", "bigquery", "", "SQLServer"])
def test_other_dialects_give_the_sql_back(dialect):
    for sql, _ in SNOWFLAKE_CASES:
        assert native.normalize_dialect_sql(sql, dialect) == sql


@pytest.mark.parametrize("dialect", ["snowflake ", "snow", "postgress"])
def test_unknown_dialects_are_refused(dialect):
    message = f"unsupported Varilex dialect '{dialect}': Parse error at line 0, column 0: Unknown dialect: {dialect}"
    for call in (lambda: native.normalize_dialect_sql("select 1", dialect),
                 lambda: native.normalize_analysis_sql(Request("select 1", dialect)),
                 lambda: native.normalize_analysis_sqls(dialect, [("select 1", {})])):
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == message


def test_request_may_be_any_object_with_the_attributes():
    Plain = collections.namedtuple("Plain", "sql dialect stubs placeholders")
    assert native.normalize_analysis_sql(Plain('__ref("a")', "duckdb", {}, {})) == "a"

    class Attrs:
        sql = "@@@x"
        dialect = "duckdb"
        stubs = {}
        placeholders = {"x": "1"}

    assert native.normalize_analysis_sql(Attrs()) == "1"


class Partial:
    """Has the attributes given; any other lookup fails as usual."""

    def __init__(self, **attrs):
        self.__dict__.update(attrs)


VALID = dict(sql="select 1", dialect="duckdb", stubs={}, placeholders={})

# (attributes, exception type, message)
REQUEST_ERRORS = [
    ({**VALID, "sql": 1}, TypeError, "argument 'request': failed to extract field NormalizationInput.sql"),
    ({**VALID, "dialect": None}, TypeError, "argument 'request': failed to extract field NormalizationInput.dialect"),
    ({**VALID, "stubs": [("a", "b")]}, TypeError,
     "argument 'request': failed to extract field NormalizationInput.stubs"),
    ({**VALID, "stubs": {"a": 1}}, TypeError, "argument 'request': failed to extract field NormalizationInput.stubs"),
    ({**VALID, "placeholders": {1: "a"}}, TypeError,
     "argument 'request': failed to extract field NormalizationInput.placeholders"),
    # Attributes are read in order: the first wrong or missing one is told.
    ({"sql": "x", "dialect": "duckdb", "stubs": {}}, AttributeError, None),
    ({"sql": 5}, TypeError, "argument 'request': failed to extract field NormalizationInput.sql"),
    ({"dialect": "duckdb", "stubs": {}, "placeholders": {}}, AttributeError, None),
]


@pytest.mark.parametrize("attrs,exc,message", REQUEST_ERRORS)
def test_request_errors(attrs, exc, message):
    with pytest.raises(exc) as info:
        native.normalize_analysis_sql(Partial(**attrs))
    assert type(info.value) is exc
    if message is not None:
        assert str(info.value) == message
    if exc is TypeError:
        assert isinstance(info.value.__cause__, TypeError)


def test_missing_attribute_names_it():
    with pytest.raises(AttributeError) as info:
        native.normalize_analysis_sql(Partial(sql="x", dialect="duckdb", stubs={}))
    assert "placeholders" in str(info.value)


# (requests argument, exception type, message)
BATCH_ERRORS = [
    ("select 1", TypeError, "argument 'requests': a 'str' is not extracted as a list"),
    ([("select 1",)], ValueError, "expected tuple of length 2, but got tuple of length 1"),
    ([["select 1", {}]], TypeError, "argument 'requests': 'list' object cannot be converted to 'tuple'"),
    ([("select 1", [])], TypeError, "argument 'requests': 'list' object cannot be converted to 'dict'"),
    ([(1, {})], TypeError, "argument 'requests': 'int' object cannot be converted to 'str'"),
    ([("x", {"a": 2})], TypeError, "argument 'requests': 'int' object cannot be converted to 'str'"),
]


@pytest.mark.parametrize("requests,exc,message", BATCH_ERRORS)
def test_batch_argument_errors(requests, exc, message):
    with pytest.raises(exc) as info:
        native.normalize_analysis_sqls("duckdb", requests)
    assert type(info.value) is exc
    assert str(info.value) == message


def test_wrong_plain_arguments():
    with pytest.raises(TypeError) as info:
        native.normalize_dialect_sql(b"select", "snowflake")
    assert str(info.value) == "argument 'sql': 'bytes' object cannot be converted to 'str'"
    with pytest.raises(TypeError) as info:
        native.normalize_analysis_sqls(None, [])
    assert str(info.value) == "argument 'dialect': 'NoneType' object cannot be converted to 'str'"


BATCH = [(sql, placeholders) for sql, dialect, stubs, placeholders, _ in ANALYSIS_CASES if not stubs]


@pytest.mark.parametrize("dialect", ["duckdb", "snowflake"])
def test_batch_answers_as_single_calls_in_order(dialect):
    good = [(sql, ph) for sql, ph in BATCH
            if not isinstance(run(native.normalize_analysis_sql, Request(sql, dialect, {}, ph)), Fails)]
    expected = [native.normalize_analysis_sql(Request(sql, dialect, {}, ph)) for sql, ph in good]
    assert native.normalize_analysis_sqls(dialect, good) == expected
    assert native.normalize_analysis_sqls(dialect, tuple(good)) == expected


def test_batch_has_no_stubs():
    assert native.normalize_analysis_sqls("duckdb", [('__ref("a")', {}), ("@@@p", {"p": "q"})]) == ["a", "q"]


def test_batch_stops_at_the_first_failure():
    requests = [("select 1", {}), ('__table_fn("f")(', {}), ("select /* open", {})]
    with pytest.raises(ValueError) as info:
        native.normalize_analysis_sqls("snowflake", requests)
    assert str(info.value) == TABLE_FN + "Parenthesis"


def test_empty_batch_still_checks_the_dialect():
    assert native.normalize_analysis_sqls("duckdb", []) == []
    with pytest.raises(ValueError):
        native.normalize_analysis_sqls("no such dialect", [])


def test_batch_from_several_threads():
    requests = [(f"select v:a[i + {n}] from t where x = @@@p", {"p": str(n)}) for n in range(200)]
    expected = [f"select GET(v:a, i + {n}) from t where x = {n}" for n in range(200)]
    results = [None] * 8
    errors = []

    def work(k):
        try:
            for _ in range(20):
                got = native.normalize_analysis_sqls("snowflake", requests)
                if got != expected:
                    raise AssertionError(got[:3])
            results[k] = True
        except BaseException as e:  # noqa: B902 - reported below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert all(results)


def test_deep_and_long_texts_end_promptly():
    depth = 200_000
    nested = "v:a[" * depth + "0" + "]" * depth
    # Innermost "v:a[0]" stays; every outer one takes the GET form.
    assert native.normalize_dialect_sql(nested, "snowflake") == "GET(v:a, " * (depth - 1) + "v:a[0]" + ")" * (
        depth - 1)
    many = "v:a[i + 1] " * 100_000
    assert native.normalize_dialect_sql(many, "snowflake") == "GET(v:a, i + 1) " * 100_000
    assert native.normalize_dialect_sql("[" * depth + "]" * depth, "snowflake") == "[" * depth + "]" * depth
