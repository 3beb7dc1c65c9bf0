"""The SQL formatter through format_sql_json and format_sql_batch_json.

Layout cases are data (tests/format/cases.jsonl, one JSON object a line): the
authored SQL with optional request fields, and either the formatted text
("expected") or the refusal reason ("reason", or "reason_prefix" where the
rest is the SQL library's own message). Every case is also checked for the
properties every answer keeps: formatting the output again changes nothing,
the tokens survive, and a refusal returns the SQL unchanged.
"""
import json
import pathlib
import re
import threading

import pytest

import vantrel._native as native
from tests.engines import meaning
from tests.format import properties

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = [json.loads(line) for line in (ROOT / "tests/format/cases.jsonl").read_text(encoding="utf-8").splitlines()
         if line.strip()]
CORPUS = ROOT / "tests" / "corpus"
REQUEST_FIELDS = ("dialect", "version", "line_width", "token_widths", "max_function_call_depth")


def request(sql, **fields):
    req = {"version": 1, "sql": sql, "dialect": ""}
    req.update(fields)
    return req


def fmt(sql, **fields):
    return json.loads(native.format_sql_json(json.dumps(request(sql, **fields))))


def case_fields(case):
    return {k: v for k, v in case.items() if k in REQUEST_FIELDS}


def squeezed(sql):
    # Tokens in order without whitespace, keyword case aside.
    return re.sub(r"\s+", "", sql).upper()


def check_properties(sql, answer, **fields):
    assert list(answer) == ["version", "sql", "changed", "formatted"] + (["reason"] if "reason" in answer else [])
    assert answer["version"] == 1
    if not answer["formatted"]:
        assert answer["sql"] == sql and answer["changed"] is False and answer["reason"]
        return
    assert "reason" not in answer
    assert answer["changed"] == (answer["sql"] != sql)
    assert squeezed(answer["sql"]) == squeezed(sql)
    again = fmt(answer["sql"], **fields)
    assert again["formatted"] and again["sql"] == answer["sql"] and again["changed"] is False


@pytest.mark.parametrize("case", CASES, ids=[c["why"] for c in CASES])
def test_case(case):
    answer = fmt(case["sql"], **case_fields(case))
    if "expected" in case:
        assert answer == {"version": 1, "sql": case["expected"], "changed": case["expected"] != case["sql"],
                          "formatted": True}
    else:
        assert answer["formatted"] is False and answer["changed"] is False and answer["sql"] == case["sql"]
        if "reason" in case:
            assert answer["reason"] == case["reason"]
        else:
            assert answer["reason"].startswith(case["reason_prefix"])
            assert len(answer["reason"]) > len(case["reason_prefix"])
    check_properties(case["sql"], answer, **{k: v for k, v in case_fields(case).items() if k != "version"})


def test_unknown_dialect_answers_with_the_library_text():
    # The same text the linter raises for the name.
    with pytest.raises(ValueError) as raised:
        native.lint_sql_json(json.dumps({"version": 1, "sql": "SELECT 1", "dialect": "nosuch"}))
    answer = fmt("SELECT 1", dialect="nosuch")
    assert answer == {"version": 1, "sql": "SELECT 1", "changed": False, "formatted": False,
                      "reason": str(raised.value)}


@pytest.mark.parametrize("text", ["", "{}", "[]", '{"version":1}', '{"version":1,"sql":"x","dialect":""} x'])
def test_unreadable_request_fails_the_call(text):
    with pytest.raises(ValueError):
        native.format_sql_json(text)


@pytest.mark.parametrize("text,message", [
    ('[1,"SELECT 1"]', "invalid length 2, expected struct FormatRequest with 6 elements at line 1 column 14"),
    # Past the six fields the array is read to its end and named by its length.
    ('[1,"SELECT 1","",null,null,{},[1,2]]', "invalid length 7, expected fewer elements in array at line 1 column 36"),
    ('[1,"SELECT 1","",null,null,{},7,\n 8]', "invalid length 8, expected fewer elements in array at line 2 column 3"),
    ('{"version":1,"sql":"x","dialect":""} x', "trailing characters at line 1 column 38"),
])
def test_unreadable_request_texts(text, message):
    with pytest.raises(ValueError) as raised:
        native.format_sql_json(text)
    assert str(raised.value) == message


def test_batch_answers_in_request_order():
    reqs = [request(c["sql"], **case_fields(c)) for c in CASES]
    answers = json.loads(native.format_sql_batch_json(json.dumps(reqs)))
    assert answers == [json.loads(native.format_sql_json(json.dumps(r))) for r in reqs]


@pytest.mark.parametrize("text,answer", [("[]", "[]"), (" [ ] ", "[]")])
def test_empty_batch(text, answer):
    assert native.format_sql_batch_json(text) == answer


@pytest.mark.parametrize("text", ["{}", '[{"version":1,"sql":"SELECT 1","dialect":""}] x', "[1]"])
def test_unreadable_batch_fails_the_call(text):
    with pytest.raises(ValueError):
        native.format_sql_batch_json(text)


def test_same_bytes_on_every_thread():
    sql = "with a as (select 1 as x) -- one\n, b as (select 2 as y)\nselect x, y from a, b where x = 1 and y = 2"
    first = native.format_sql_json(json.dumps(request(sql)))
    seen = []

    def run():
        for _ in range(20):
            seen.append(native.format_sql_json(json.dumps(request(sql))))

    threads = [threading.Thread(target=run) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert set(seen) == {first}


COMMENT_SHAPES = [
    "-- before\nselect a, b from t",
    "select a, -- after a\n  b from t",
    "select a /* inside */ + 1 from t",
    "select a from t\n-- before where\nwhere a = 1\n-- at the end",
    "with a as (select 1 as x),\n-- between ctes\nb as (select 2 as y)\nselect x from a, b",
    "select __vnt_lint_0__ from t where b = 'ß'",
    "select 'a'\n  'b' as x from t",
    "select a -- one\n, b -- two\nfrom t",
    "select /* a */ a from /* b */ t /* c */",
    "select a from t where x in (select y from u -- inner\n)",
    "select case when a = 1 then 'x' -- first\n else 'y' end as c from t",
    "select " + ", ".join(f"column_{i}" for i in range(40)) + " from some_table",
]


@pytest.mark.parametrize("sql", COMMENT_SHAPES)
@pytest.mark.parametrize("width", [None, 40])
def test_comment_shapes_keep_properties(sql, width):
    fields = {} if width is None else {"line_width": width}
    answer = fmt(sql, **fields)
    check_properties(sql, answer, **fields)


def corpus_statements():
    """(dialect, sql) pairs: whole TPC files, the one-line ClickBench
    statements in the dialect their file is named after, and the statement
    corpus scripts."""
    out = [("spark", p.read_text(encoding="utf-8"))
           for d in ("tpcds-spark", "tpch-spark") for p in sorted((CORPUS / d).glob("*.sql"))]
    for p in sorted((CORPUS / "clickbench").glob("*.sql")):
        out += [(p.stem, line) for line in p.read_text(encoding="utf-8").splitlines() if line.strip()]
    # The statement corpus: whole scripts of DDL, DML and queries, in the
    # dialect their folder is named after.
    out += [(p.parent.name, p.read_text(encoding="utf-8"))
            for p in sorted((ROOT / "sql/parser/statements_corpus").glob("*/*.sql"))]
    return out


# Corpus scripts the formatter still refuses although they parse, by the
# start of their text. A refusal is safe (the text comes back as written);
# mend them and remove their lines, so that the list only shrinks.
KNOWN_REFUSALS = ()


@pytest.mark.parametrize("width", [None, 80])
def test_corpus_properties_and_known_refusals(width):
    statements = corpus_statements()
    fields = {} if width is None else {"line_width": width}
    refused = []
    for dialect, sql in statements:
        answer = fmt(sql, dialect=dialect, **fields)
        check_properties(sql, answer, dialect=dialect, **fields)
        if not answer["formatted"]:
            refused.append((dialect, sql))
    known = {k: False for k in KNOWN_REFUSALS}
    unexpected = []
    for dialect, sql in refused:
        match = [k for k in known if k[0] == dialect and sql.startswith(k[1])]
        if match:
            known[match[0]] = True
        else:
            unexpected.append(f"{dialect}: {sql[:80]!r}")
    assert not unexpected, "newly refused:\n" + "\n".join(unexpected)
    mended = [k for k, seen in known.items() if not seen]
    assert not mended, f"formatted now, remove from KNOWN_REFUSALS: {mended}"


# Forms the masking of ":" once refused (the reason showing an internal
# placeholder): the parser reads them itself, so they format, keep their
# tokens, and read back the same.
READ_BY_THE_PARSER = [(d, "SELECT x FROM t WHERE y = :name AND z IN (:a, :1)") for d in (
    "generic", "postgresql", "mysql", "bigquery", "snowflake", "duckdb", "sqlite", "spark", "tsql", "oracle",
    "clickhouse", "exasol", "teradata")] + [
    ("oracle", "SELECT :x FROM t WHERE :y=1"),
    ("duckdb", "SELECT list_transform(l, lambda x: x + 1), list_reduce(l, lambda a, b: a + b) FROM t"),
    ("duckdb", "SELECT [1,2,3][2:3], l[a:b], l[:2], l[a:] FROM t"),
    ("duckdb", "SELECT MAP {1: 'a'}, MAP {k: v}, {name: 'x', n: 1}, [{a: 1}][1].a"),
    ("snowflake", "SELECT {'k': v:a, 'k2': w:b}, v:a:b, key:c FROM t"),
]


@pytest.mark.parametrize("dialect,sql", READ_BY_THE_PARSER)
def test_colons_the_parser_reads_format(dialect, sql):
    answer = fmt(sql, dialect=dialect)
    assert answer["formatted"], answer.get("reason")
    check_properties(sql, answer, dialect=dialect)


# Texts the parse once refused behind the masking, each with the authored
# fragments that must come back as written: a string the parser checks by its
# value, TiDB's executable comments (SQL to TiDB: the parser reads them), and
# a postfix cast the generator writes back in the postfix form.
ONCE_MASKED = [
    ("tidb", "ALTER TABLE t TTL_ENABLE = 'OFF'", ["'OFF'"]),
    ("tidb", "CREATE TABLE t (a INT, b DATETIME) TTL = b + INTERVAL 1 DAY TTL_ENABLE = 'on' COMMENT = 'x'",
     ["'on'", "'x'"]),
    ("tidb", "ALTER TABLE events /*T! SHARD_ROW_ID_BITS = 6 */", ["/*T! SHARD_ROW_ID_BITS = 6 */"]),
    ("tidb", "CREATE TABLE e (id BIGINT /*T![auto_rand] AUTO_RANDOM(5) */ PRIMARY KEY, v INT) "
             "/*T! SHARD_ROW_ID_BITS=4 */;\nCREATE TABLE f (id BIGINT PRIMARY KEY /*T![clustered_index] CLUSTERED */)",
     ["/*T![auto_rand] AUTO_RANDOM(5) */", "/*T! SHARD_ROW_ID_BITS=4 */", "/*T![clustered_index] CLUSTERED */"]),
    ("snowflake", "CREATE TABLE c CLONE e AT (TIMESTAMP => '2024-01-01 00:00:00'::TIMESTAMP_LTZ)",
     ["'2024-01-01 00:00:00'::TIMESTAMP_LTZ"]),
]


@pytest.mark.parametrize("dialect,sql,kept", ONCE_MASKED)
def test_once_masked_texts_format_keeping_their_fragments(dialect, sql, kept):
    answer = fmt(sql, dialect=dialect)
    assert answer["formatted"], answer.get("reason")
    check_properties(sql, answer, dialect=dialect)
    for fragment in kept:
        assert answer["sql"].count(fragment) == sql.count(fragment), fragment


def test_checked_value_refusal_tells_the_authored_sql():
    # Past a few strings the parser checks (each costs one parse more) the
    # text is refused at the first string still masked: the reason must stand
    # where the parser's own error on the authored text stands (the same text
    # with a refused value of the same length there), with no internal name.
    statements = [f"ALTER TABLE t{i} TTL_ENABLE = '{{}}'" for i in range(9)]
    for layout in (";\n", ";\n\n  "):
        masked = fmt(layout.join(s.format("OFF") for s in statements), dialect="tidb")
        own = fmt(layout.join(s.format("OFF" if i < 8 else "yes") for i, s in enumerate(statements)), dialect="tidb")
        assert masked["formatted"] is False and own["formatted"] is False
        assert own["reason"] == "native formatter could not parse SQL: " + masked["reason"]
        assert "TTL_ENABLE must be ON or OFF" in masked["reason"] and "__vantrel_format" not in masked["reason"]
    assert fmt(";\n".join(s.format("OFF") for s in statements[:8]), dialect="tidb")["formatted"]


KEPT_BODIES = [json.loads(line) for line in (ROOT / "tests/format/kept_bodies.jsonl").read_text(encoding="utf-8")
               .splitlines() if line.strip()]


@pytest.mark.parametrize("case", KEPT_BODIES, ids=[f"{c['dialect']}:{c['sql'][:30]}" for c in KEPT_BODIES])
def test_bodies_kept_as_written(case):
    # Script, trigger and routine bodies the parser keeps as text: byte for
    # byte in the output at every width, and a second format changes nothing.
    kept = properties.tree_texts(case["sql"], case["dialect"])
    assert kept is not None, "the tool cannot parse the fixture"
    text = properties.Text("kept", case["sql"], case["dialect"], case["sql"], None, False)
    for width in properties.WIDTHS:
        outcome = properties.check(text, width, kept)
        assert not outcome.refused and not outcome.failures, "\n".join(outcome.failures)


@pytest.fixture(scope="module")
def runnable_engines():
    if not meaning.tool_path().exists():
        pytest.fail(f"the developer tool is not built: no {meaning.tool_path()}", pytrace=False)
    opened, missing = meaning.open_engines(("duckdb", "sqlite"))
    tpc = properties.open_tpc_engines()
    try:
        for required in ("duckdb", "sqlite"):
            if required not in opened:
                pytest.fail(f"{required} must run here: {missing[required]}", pytrace=False)
        yield opened, tpc
    finally:
        for engine in list(opened.values()) + list(tpc.values()):
            engine.close()


def test_runnable_queries_keep_their_rows(runnable_engines):
    # Every query of tests/engines/queries and tests/format/runnable.sql, in
    # each dialect an in-process engine runs: formatted, read back, the same
    # rows, idempotent. None of them is refused.
    opened, _ = runnable_engines
    texts = properties.runnable_texts(opened)
    counts, failures = properties.run(texts)
    assert not failures, "\n".join(failures)
    assert counts["refused"] == 0
    assert counts["rows compared"] > 0


@pytest.mark.skipif(properties.corpus_dir() is None, reason="benchmark corpus not present")
def test_corpora_keep_their_rows(runnable_engines):
    # TPC-DS and TPC-H run in DuckDB before and after; ClickBench formats and
    # reads back.
    _, tpc = runnable_engines
    texts = [t for t in properties.corpus_texts(tpc) if t.set == "corpus"]
    counts, failures = properties.run(texts)
    assert not failures, "\n".join(failures)
    assert counts["rows compared"] > 0


def test_statement_corpus_keeps_text_as_written():
    # Whole scripts of DDL, DML and routines: what the parser keeps as text
    # stays byte for byte, and every format is idempotent.
    texts = [t for t in properties.corpus_texts({}) if t.set == "statements"]
    counts, failures = properties.run(texts, kept=True)
    assert not failures, "\n".join(failures)
    assert counts["kept-text checks"] > 0
