"""The developer tool: the parse counts of `varilex parse --stats`, and
`varilex transpile` (SQL in, one JSON array of the statements written back
for another dialect out)."""
import datetime
import json
import os
import pathlib
import re
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD
TOOL = BUILD / "bin" / "varilex"


def run_command(command, sql, *args):
    if not TOOL.exists():
        pytest.fail(f"the developer tool is not built: no {TOOL}; run `make build` first, or set BUILD_DIR",
                    pytrace=False)
    return subprocess.run([str(TOOL), command, *args], input=sql.encode(), capture_output=True, timeout=60)


def run_tool(sql, *args):
    return run_command("parse", sql, *args)


def transpile(sql, *args):
    return run_command("transpile", sql, *args)


def written_for(sql, read, write):
    """The one statement `sql`, read as `read`, written for `write`."""
    out = transpile(sql, "--read", read, "--write", write)
    assert out.returncode == 0, out.stderr.decode()
    [written] = json.loads(out.stdout)
    return written


def duckdb_rows(written, dialect):
    """The rows DuckDB gives for `written`, a statement of `dialect` (written
    for DuckDB first unless it is DuckDB's), sorted."""
    import duckdb  # installed by the setup: the tests that call this must run, not skip
    back = written if dialect == "duckdb" else written_for(written, dialect, "duckdb")
    return sorted(duckdb.connect().sql(back).fetchall())


# Every syntax-tree node counts (a WHERE clause is a field of its SELECT, not a
# node); bytes are the input's UTF-8 bytes.
STATS_CASES = [
    # (sql, statements, nodes, bytes)
    ("SELECT a, b + 1 FROM t; SELECT 1", 2, 8, 32),  # Select a (b + 1) t | Select 1
    ("SELECT a FROM t WHERE b = 1", 1, 6, 27),  # Select a t (b = 1)
    ("SELECT 'é'", 1, 2, 11),  # é is two bytes
    ("", 0, 0, 0),
    ("  -- only a comment\n", 0, 0, 20),
]


@pytest.mark.parametrize("sql,statements,nodes,size", STATS_CASES)
def test_stats_counts_statements_nodes_and_bytes(sql, statements, nodes, size):
    out = run_tool(sql, "--dialect", "postgres", "--stats")
    assert out.returncode == 0, out.stderr.decode()
    assert out.stdout.decode() == f"statements={statements} nodes={nodes} bytes={size}\n"


def run_tool_on(stdin, *args):
    return subprocess.run([str(TOOL), "parse", *args], stdin=stdin, capture_output=True, timeout=60)


# The input arrives on a pipe or as a file on standard input (read through a
# mapping of it), possibly already read partway; either way the parse sees
# exactly the bytes from the current position on. 250,000 statements of
# "SELECT 1;\n" (10 bytes, 2 nodes each) outgrow the pipe reader's first
# buffer of 1 MiB twice.
STDIN_CASES = [
    # (how, text, times repeated, bytes already read, statements, nodes, bytes)
    ("pipe", "SELECT 1;\nSELECT a FROM t;\n", 1, 0, 2, 5, 27),
    ("file", "SELECT 1;\nSELECT a FROM t;\n", 1, 0, 2, 5, 27),
    ("file", "SELECT 1;\nSELECT a FROM t;\n", 1, 10, 1, 3, 17),
    ("file", "SELECT 1;\nSELECT a FROM t;\n", 1, 27, 0, 0, 0),
    ("pipe", "SELECT 1;\n", 250_000, 0, 250_000, 500_000, 2_500_000),
    ("file", "SELECT 1;\n", 250_000, 0, 250_000, 500_000, 2_500_000),
]


@pytest.mark.parametrize("how,text,times,skip,statements,nodes,size", STDIN_CASES)
def test_stats_read_every_byte_of_standard_input(tmp_path, how, text, times, skip, statements, nodes, size):
    text *= times
    if how == "pipe":
        out = run_tool(text[skip:], "--dialect", "postgres", "--stats")
    else:
        path = tmp_path / "input.sql"
        path.write_bytes(text.encode())
        with open(path, "rb") as f:
            os.lseek(f.fileno(), skip, os.SEEK_SET)
            out = run_tool_on(f, "--dialect", "postgres", "--stats")
    assert out.returncode == 0, out.stderr.decode()
    assert out.stdout.decode() == f"statements={statements} nodes={nodes} bytes={size}\n"


# An error far into a large input names its line in the whole input: the
# error of a short text, moved down by the lines put before it.
@pytest.mark.parametrize("how", ["pipe", "file"])
def test_an_error_late_in_a_large_input_keeps_its_position(tmp_path, how):
    short = run_tool("SELECT (\n", "--dialect", "postgres", "--stats")
    assert short.returncode == 1
    assert short.stderr.startswith(b"Parse error at line 1, column ")
    text = "SELECT 1;\n" * 200_000 + "SELECT (\n"
    if how == "pipe":
        out = run_tool(text, "--dialect", "postgres", "--stats")
    else:
        path = tmp_path / "input.sql"
        path.write_bytes(text.encode())
        with open(path, "rb") as f:
            out = run_tool_on(f, "--dialect", "postgres", "--stats")
    assert out.returncode == 1
    assert out.stdout == b""
    assert out.stderr == short.stderr.replace(b"at line 1,", b"at line 200001,", 1)


def test_stats_reports_a_parse_error_like_the_json_form():
    stats = run_tool("SELECT (", "--stats")
    plain = run_tool("SELECT (")
    assert stats.returncode == 1
    assert stats.stdout == b""
    assert stats.stderr == plain.stderr
    assert stats.stderr.startswith(b"Parse error")


# The tool hands each statement on and releases it before the next is parsed:
# the token and tree-node budgets apply to each statement on its own, the
# depth limits as they always do.
STREAMED_LIMIT_CASES = [
    # (guard, sql, the error); "SELECT a, b + 1 FROM t" has 6 nodes, "SELECT 1" 2
    ('{"maxAstNodes": 5}', "SELECT a, b + 1 FROM t; SELECT 1",
     "Parse error at line 0, column 0: E_GUARD_AST_BUDGET_EXCEEDED: value 6 exceeds configured limit 5\n"),
    ('{"maxAstNodes": 5}', "SELECT 1; SELECT 2; SELECT a, b + 1 FROM t",
     "Parse error at line 0, column 0: E_GUARD_AST_BUDGET_EXCEEDED: value 6 exceeds configured limit 5\n"),
    ('{"maxAstDepth": 2}', "SELECT 1; SELECT ((((NULL)))); SELECT 2",
     "Parse error at line 0, column 0: E_GUARD_AST_DEPTH_EXCEEDED: value 3 exceeds configured limit 2\n"),
]


@pytest.mark.parametrize("guard,sql,error", STREAMED_LIMIT_CASES)
@pytest.mark.parametrize("form", [["--stats"], []])
def test_tree_limits_hold_for_each_statement(guard, sql, error, form):
    out = run_tool(sql, "--dialect", "postgres", "--guard", guard, *form)
    assert out.returncode == 1
    assert out.stdout == b""
    assert out.stderr.decode() == error


def test_tree_limit_met_exactly_passes():
    out = run_tool("SELECT a, b + 1 FROM t; SELECT 1", "--dialect", "postgres", "--guard", '{"maxAstNodes": 6}',
                   "--stats")
    assert out.returncode == 0, out.stderr.decode()
    assert out.stdout.decode() == "statements=2 nodes=8 bytes=32\n"


# The second statement, "SELECT a, b FROM t", has 6 tokens: over a budget of
# 5 its sixth, t, is the first past it, wherever the statement stands.
@pytest.mark.parametrize("before", ["", "SELECT 1; ", "SELECT 1;\nSELECT 2, 3;\n"])
def test_token_budget_holds_for_each_statement(before):
    sql = before + "SELECT a, b FROM t; SELECT 1"
    within = run_tool(before + "SELECT a, b FROM t", "--guard", '{"maxTokens": 6}', "--stats")
    assert within.returncode == 0, within.stderr.decode()
    out = run_tool(sql, "--guard", '{"maxTokens": 5}')
    assert out.returncode == 1
    assert out.stdout == b""
    message, line, marks = out.stderr.decode().split("\n")[:3]
    assert "E_GUARD_TOKEN_BUDGET_EXCEEDED: value 6 exceeds configured limit 5" in message
    assert message.startswith(f"Parse error at line {before.count(chr(10)) + 1},")
    assert line[marks.index("^")] == "t" and marks.count("^") == 1


# An input far over the default token budget of a whole text (a million
# tokens: here 1.4 million) is read when no statement passes it, while the
# library's entries (as transpile takes them) still apply it to the whole
# text; one statement of 1.2 million tokens passes it.
def test_default_token_budget_holds_for_each_statement_not_the_input():
    sql = "SELECT a, b FROM t;\n" * 200_000
    out = run_tool(sql, "--stats")
    assert out.returncode == 0, out.stderr.decode()
    assert out.stdout.decode().startswith("statements=200000 nodes=")
    whole = transpile(sql)
    assert whole.returncode == 1
    assert b"E_GUARD_TOKEN_BUDGET_EXCEEDED" in whole.stderr
    assert b"exceeds configured limit 1000000" in whole.stderr
    long = run_tool("SELECT 1; SELECT " + ", ".join(["a"] * 600_000), "--stats")
    assert long.returncode == 1
    assert b"E_GUARD_TOKEN_BUDGET_EXCEEDED: value 1200000 exceeds configured limit 1000000" in long.stderr


# Statements are written as they are read: after an error deep in a long text
# the statements before it are on standard output, a prefix of the answer
# without the error; a short text's error leaves it empty.
@pytest.mark.parametrize("command", ["parse", "analyze"])
def test_statements_stream_before_a_late_error(command):
    good = "SELECT a FROM t;\n" * 4000
    full = run_command(command, good)
    assert full.returncode == 0, full.stderr.decode()
    assert len(json.loads(full.stdout)) == 4000
    out = run_command(command, good + "SELECT (")
    assert out.returncode == 1
    assert out.stderr.startswith(b"Parse error")
    assert len(out.stdout) >= 1 << 16
    assert full.stdout.startswith(out.stdout)
    short = run_command(command, "SELECT a FROM t; SELECT (")
    assert short.returncode == 1 and short.stdout == b""


@pytest.mark.parametrize("form", [["--stats"], []])
def test_a_later_syntax_error_comes_before_a_passed_tree_limit(form):
    sql = "SELECT a, b + 1 FROM t; SELECT 1; SELECT ("
    limited = run_tool(sql, "--dialect", "postgres", "--guard", '{"maxAstNodes": 2}', *form)
    plain = run_tool(sql, "--dialect", "postgres", *form)
    assert limited.returncode == plain.returncode == 1
    assert limited.stdout == b""
    assert limited.stderr == plain.stderr
    assert limited.stderr.startswith(b"Parse error")
    assert b"E_GUARD" not in limited.stderr


def test_json_form_writes_every_statement_in_order():
    out = run_tool("SELECT 1; SELECT 2;; SELECT 3", "--dialect", "postgres")
    assert out.returncode == 0, out.stderr.decode()
    values = [t["select"]["expressions"][0]["literal"]["value"] for t in json.loads(out.stdout)]
    assert values == ["1", "2", "3"]


def test_stats_and_data_type_together_are_refused():
    out = run_tool("INT", "--stats", "--data-type")
    assert out.returncode == 2
    assert b"usage: varilex parse" in out.stderr


TRANSPILE_CASES = [
    # (read, write, sql, statements written)
    ("generic", "tsql", "SELECT * FROM t LIMIT PI()", ["SELECT TOP (PI()) * FROM t"]),
    ("tsql", "postgres", "SELECT TOP (PI()) * FROM [a b]", ['SELECT * FROM "a b" LIMIT PI()']),
    ("generic", "bigquery", "SELECT * FROM a, b; SELECT NULL", ["SELECT * FROM a CROSS JOIN b", "SELECT NULL"]),
    ("generic", "generic", "", []),
]


@pytest.mark.parametrize("read,write,sql,expected", TRANSPILE_CASES)
def test_transpile_writes_each_statement_for_the_target(read, write, sql, expected):
    out = transpile(sql, "--read", read, "--write", write)
    assert out.returncode == 0, out.stderr.decode()
    assert json.loads(out.stdout) == expected


# The limits of --guard govern the parse as they do for `varilex parse`: the
# text is refused before anything is written.
GUARDED_PARSE_CASES = [
    # (guard, sql, the error)
    # The fourth token, b, is the first over the budget: the line is shown
    # with a caret under it.
    ('{"maxTokens": 3}', "SELECT a, b FROM t",
     "Parse error at line 1, column 12: E_GUARD_TOKEN_BUDGET_EXCEEDED: value 6 exceeds configured limit 3\n"
     "  SELECT a, b FROM t\n" + "  " + " " * 10 + "^\n"),
    ('{"maxInputBytes": 17}', "SELECT a, b FROM t",
     "Parse error at line 0, column 0: E_GUARD_INPUT_TOO_LARGE: value 18 exceeds configured limit 17\n"),
    ('{"maxAstDepth": 2}', "SELECT ((((NULL))))",
     "Parse error at line 0, column 0: E_GUARD_AST_DEPTH_EXCEEDED: value 3 exceeds configured limit 2\n"),
]


@pytest.mark.parametrize("guard,sql,error", GUARDED_PARSE_CASES)
def test_transpile_guard_limits_govern_the_parse(guard, sql, error):
    out = transpile(sql, "--guard", guard)
    assert out.returncode == 1
    assert out.stdout == b""
    assert out.stderr.decode() == error
    assert run_tool(sql, "--guard", guard).stderr.decode() == error


def test_transpile_guard_can_raise_a_default_limit_of_the_parse():
    # 70 nested calls: over the default call depth of 64.
    sql = "SELECT " + "ABS(" * 70 + "1" + ")" * 70
    plain = transpile(sql)
    assert plain.returncode == 1
    assert "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 65 exceeds configured limit 64" in plain.stderr.decode()
    raised = transpile(sql, "--guard", '{"maxFunctionCallDepth": 100}')
    assert raised.returncode == 0, raised.stderr.decode()
    assert json.loads(raised.stdout) == [sql]


def test_transpile_mode_flags_keep_a_default_null_ordering():
    sql = "SELECT * FROM t ORDER BY PI() NULLS LAST"
    plain = transpile(sql, "--read", "postgres", "--write", "postgres")
    flagged = transpile(sql, "--read", "postgres", "--write", "postgres", "--mode-flags")
    assert json.loads(plain.stdout) == ["SELECT * FROM t ORDER BY PI()"]
    assert json.loads(flagged.stdout) == ["SELECT * FROM t ORDER BY PI() NULLS LAST"]


# A nameless BigQuery UNNEST WITH OFFSET numbers its elements from 0: written
# for DuckDB, which numbers WITH ORDINALITY from 1, the query must still give
# BigQuery's rows. Each case: (the BigQuery query, its rows in BigQuery).
OFFSET_ROW_CASES = [
    ("SELECT * FROM UNNEST(['a', 'b', 'c']) WITH OFFSET", [("a", 0), ("b", 1), ("c", 2)]),
    ("WITH t AS (SELECT 7 AS id, [10, 20] AS xs) SELECT * FROM t CROSS JOIN UNNEST(t.xs) WITH OFFSET",
     [(7, [10, 20], 10, 0), (7, [10, 20], 20, 1)]),
    # Two in one statement: each keeps its own numbering and a name of its own.
    ("SELECT * FROM UNNEST(['a', 'b']) WITH OFFSET CROSS JOIN UNNEST(['c']) WITH OFFSET",
     [("a", 0, "c", 0), ("b", 1, "c", 0)]),
    # The offset read by its implicit name: OFFSET opens a clause in DuckDB.
    ("SELECT offset, x FROM UNNEST(['a', 'b']) AS x WITH OFFSET", [(0, "a"), (1, "b")]),
]


@pytest.mark.parametrize("sql,rows", OFFSET_ROW_CASES)
def test_transpiled_offset_numbering_gives_the_same_rows_in_duckdb(sql, rows):
    import duckdb  # installed by the setup: this test must run, not skip
    written = written_for(sql, "bigquery", "duckdb")
    assert sorted(duckdb.connect().sql(written).fetchall()) == rows


def test_transpiled_ordinality_numbers_from_one_for_bigquery():
    # WITH ORDINALITY counts from 1, BigQuery's offset from 0: one is added.
    out = transpile("SELECT * FROM UNNEST(xs) WITH ORDINALITY", "--read", "duckdb", "--write", "bigquery")
    assert out.returncode == 0, out.stderr.decode()
    assert json.loads(out.stdout) == [
        "SELECT * FROM UNNEST(ARRAY(SELECT AS STRUCT `unnest`, ordinality + 1 AS ordinality FROM UNNEST(xs) AS"
        " `unnest` WITH OFFSET AS ordinality ORDER BY ordinality))"]


def test_transpile_errors_go_to_stderr_with_status_1():
    unparsed = transpile("SELECT (")
    assert unparsed.returncode == 1
    assert unparsed.stderr.startswith(b"Parse error")


# With a schema the columns are typed: a quotient of integer columns keeps the
# source's integer division (PostgreSQL 7 / 2 is 3, DuckDB's 3.5); without
# one, or of a decimal column, it is written as it stands.
@pytest.mark.parametrize("read, write, sql, with_schema, without", [
    ("postgres", "duckdb", "SELECT a / 2, c / 2 FROM t", "SELECT a // 2, c / 2 FROM t", "SELECT a / 2, c / 2 FROM t"),
    ("duckdb", "postgres", "SELECT a / a FROM t",
     "SELECT CAST(a AS DOUBLE PRECISION) / a FROM t", "SELECT a / a FROM t"),
])
def test_transpile_schema_types_the_operands(tmp_path, read, write, sql, with_schema, without):
    schema = tmp_path / "schema.json"
    schema.write_text(json.dumps({"tables": [{"name": "t", "columns": [
        {"name": "a", "type": "INTEGER"}, {"name": "c", "type": "DECIMAL(10,2)"}]}]}))
    typed = transpile(sql, "--read", read, "--write", write, "--schema", str(schema))
    assert typed.returncode == 0, typed.stderr.decode()
    assert json.loads(typed.stdout) == [with_schema]
    plain = transpile(sql, "--read", read, "--write", write)
    assert json.loads(plain.stdout) == [without]


def test_transpile_reports_an_unreadable_schema(tmp_path):
    out = transpile("SELECT 1", "--schema", str(tmp_path / "missing.json"))
    assert out.returncode == 1
    assert out.stderr.decode().startswith("cannot read schema file")


# `varilex qualify`: the command line, the schema file and the failures. What
# qualification writes is covered by the library's case files.
SCHEMA = {"tables": [{"name": "t", "columns": [{"name": "a", "type": "INT"}, {"name": "b", "type": "TEXT"}]}]}


def qualify(sql, *args):
    return run_command("qualify", sql, *args)


def test_qualify_reads_a_schema_file_and_writes_one_array(tmp_path):
    schema = tmp_path / "schema.json"
    schema.write_text(json.dumps(SCHEMA))
    out = qualify("SELECT * FROM t; SELECT a FROM t", "--dialect", "postgres", "--schema", str(schema))
    assert out.returncode == 0, out.stderr.decode()
    assert json.loads(out.stdout) == ["SELECT t.a AS a, t.b AS b FROM t", "SELECT t.a AS a FROM t"]


def test_qualify_without_a_schema_reads_the_single_source():
    out = qualify("SELECT x FROM u", "--dialect", "duckdb")
    assert out.returncode == 0, out.stderr.decode()
    assert json.loads(out.stdout) == ["SELECT u.x AS x FROM u"]


def test_qualify_reports_an_unknown_table_and_a_bad_schema(tmp_path):
    schema = tmp_path / "schema.json"
    schema.write_text(json.dumps(SCHEMA))
    # With the schema, nope can be neither a source nor a column of t.
    out = qualify("SELECT nope.a FROM t", "--dialect", "postgres", "--schema", str(schema))
    assert out.returncode == 1
    assert out.stderr.decode() == "Unknown table: nope\n"
    bad = tmp_path / "bad.json"
    bad.write_text('{"tables": [{"columns": []}]}')
    out = qualify("SELECT 1", "--schema", str(bad))
    assert out.returncode == 1
    assert out.stderr.decode().startswith("invalid schema file")
    assert qualify("SELECT 1", "--bogus").returncode == 2


# DuckDB names a VALUES list's unnamed columns col0, col1, ... (a short alias
# list renames the first ones only): the qualified query must run in DuckDB
# and give the columns and rows of the query as written.
DUCKDB_VALUES_QUERIES = [
    "SELECT * FROM VALUES (1, 2) AS v",
    "SELECT * FROM (VALUES (1, NULL), (2, 3)) AS v(x)",
    "SELECT col1 FROM (VALUES (1, 2, 3)) AS v(a)",
    "SELECT v.* FROM (VALUES ('a', 'b', 'c')) AS v(p, q)",
    "WITH c AS (VALUES (1, 2)) SELECT * FROM c",
    "SELECT * FROM (SELECT * FROM (VALUES (4, 5)) AS v) AS s",
    "SELECT v.col1, w.col1 FROM VALUES (1, 2) AS v JOIN VALUES (1, 3) AS w ON v.col0 = w.col0",
    # VALUES rows as a set operand and as IN's query.
    "VALUES (1, 2) EXCEPT VALUES (3, 4)",
    "SELECT x FROM (VALUES (1), (3)) AS v(x) WHERE x IN (VALUES (1), (2))",
    "SELECT x FROM (VALUES (1), (3)) AS v(x) WHERE x NOT IN (VALUES (1) UNION VALUES (2))",
    # EXISTS's rows and a scalar subquery's.
    "SELECT x FROM (VALUES (1), (3)) AS v(x) WHERE EXISTS (VALUES (1))",
    "SELECT x, (VALUES (2)) AS y FROM (VALUES (1), (3)) AS v(x) WHERE x = (VALUES (3))",
]


@pytest.mark.parametrize("sql", DUCKDB_VALUES_QUERIES)
def test_qualified_values_columns_run_in_duckdb(sql):
    import duckdb  # installed by the setup: this test must run, not skip
    out = qualify(sql, "--dialect", "duckdb")
    assert out.returncode == 0, out.stderr.decode()
    [written] = json.loads(out.stdout)
    con = duckdb.connect()
    original, qualified = con.sql(sql), con.sql(written)
    assert qualified.columns == original.columns, written
    assert qualified.fetchall() == original.fetchall(), written


# VALUES rows read as PostgreSQL writes them, as a set operand and as IN's
# query, written for DuckDB and SQLite: each engine must give the rows the
# query means. Each case: (the PostgreSQL query, its rows).
VALUES_QUERY_ROWS = [
    ("VALUES (1, 2) UNION VALUES (3, 4)", [(1, 2), (3, 4)]),
    ("VALUES (1, 2) UNION ALL VALUES (1, 2)", [(1, 2), (1, 2)]),
    ("VALUES (1), (2) EXCEPT VALUES (2)", [(1,)]),
    ("SELECT 5 UNION VALUES (6) EXCEPT VALUES (5)", [(6,)]),
    ("SELECT 1 WHERE 1 IN (VALUES (1), (2))", [(1,)]),
    ("SELECT 3 WHERE 3 IN (VALUES (1), (2))", []),
    ("SELECT 3 WHERE 3 NOT IN (VALUES (1), (2))", [(3,)]),
    ("SELECT x FROM (SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 3) AS s"
     " WHERE x NOT IN (VALUES (1) UNION VALUES (3))", [(2,)]),
    # EXISTS's rows (with a set operation after them) and a scalar subquery's.
    ("SELECT 1 WHERE EXISTS (VALUES (1))", [(1,)]),
    ("SELECT 2 WHERE NOT EXISTS (VALUES (1))", []),
    ("SELECT 3 WHERE EXISTS (VALUES (1) EXCEPT VALUES (1))", []),
    ("SELECT 4 WHERE NOT EXISTS (VALUES (1) EXCEPT VALUES (1))", [(4,)]),
    ("SELECT (VALUES (7)) AS x", [(7,)]),
    ("SELECT x FROM (SELECT 1 AS x UNION ALL SELECT 2) AS s WHERE x = (VALUES (2))", [(2,)]),
    # Rows as the last operand before ORDER BY, LIMIT or OFFSET.
    ("SELECT 1 UNION VALUES (2) ORDER BY 1 DESC LIMIT 1", [(2,)]),
    ("SELECT 1 UNION VALUES (2), (3) ORDER BY 1 LIMIT 2 OFFSET 1", [(2,), (3,)]),
    ("SELECT 3 UNION ALL VALUES (3) ORDER BY 1", [(3,), (3,)]),
]


@pytest.mark.parametrize("sql,rows", VALUES_QUERY_ROWS)
def test_values_rows_from_postgres_give_their_rows_in_duckdb_and_sqlite(sql, rows):
    import sqlite3

    import duckdb  # installed by the setup: this test must run, not skip
    for target in ("duckdb", "sqlite"):
        written = written_for(sql, "postgres", target)
        if target == "duckdb":
            got = duckdb.connect().sql(written).fetchall()
        else:
            got = sqlite3.connect(":memory:").execute(written).fetchall()
        assert sorted(got) == rows, (target, written)


# BigQuery and Redshift have no rows but INSERT's: rows anywhere in a query
# go as SELECTs, which read back in that dialect and run in DuckDB give the
# rows of the query.
@pytest.mark.parametrize("sql,rows", VALUES_QUERY_ROWS)
@pytest.mark.parametrize("target", ["bigquery", "redshift"])
def test_values_rows_written_for_targets_without_rows_give_their_rows(target, sql, rows):
    written = written_for(sql, "postgres", target)
    assert not re.search(r"\bVALUES\b", written, re.IGNORECASE), written
    assert duckdb_rows(written, target) == rows, written


# VALUES rows written for T-SQL, read back as T-SQL and run in DuckDB: the
# derived table must name its columns as the source's engine did, for the
# query reads them by those names. Each case: (source, query, its rows).
TSQL_VALUES_ROWS = [
    ("spark", "SELECT v.col2 FROM VALUES (1, 2), (3, 4) AS v", [(2,), (4,)]),
    ("spark", "SELECT b, v.col2 FROM VALUES (1, 2) AS v(a) CROSS JOIN VALUES (5, 6) AS w(b)", [(5, 2)]),
    ("duckdb", "SELECT v.col1 FROM VALUES (1, 2) AS v JOIN VALUES (1, 3) AS w ON v.col0 = w.col0", [(2,)]),
    ("postgres", "SELECT s.column2 FROM (VALUES (1, 7)) AS s", [(7,)]),
    ("postgres", "VALUES (1, 2) UNION VALUES (3, 4)", [(1, 2), (3, 4)]),
    ("postgres", "SELECT 5 WHERE 5 IN (VALUES (4), (5))", [(5,)]),
    ("postgres", "SELECT 6 WHERE 6 NOT IN (VALUES (4), (5))", [(6,)]),
    ("postgres", "SELECT 1 WHERE EXISTS (VALUES (1))", [(1,)]),
    ("postgres", "SELECT 2 WHERE NOT EXISTS (VALUES (1), (2))", []),
    ("postgres", "SELECT 3 WHERE EXISTS (VALUES (1) EXCEPT VALUES (1))", []),
    ("postgres", "SELECT (VALUES (7)) AS x", [(7,)]),
    ("postgres", "SELECT ((VALUES (1), (2)) ORDER BY 1 DESC LIMIT 1) AS x", [(2,)]),
    ("duckdb", "SELECT (VALUES (8)) + 1 AS x", [(9,)]),
    ("postgres", "SELECT * FROM (VALUES (1)) CROSS JOIN (VALUES (2))", [(1, 2)]),
    ("postgres", "SELECT t.b FROM ((VALUES (1, 2), (3, 4)) ORDER BY column1 DESC LIMIT 1) AS t(a, b)", [(4,)]),
]


def rows_only_as_derived_tables(sql):
    """Whether every VALUES stands as T-SQL reads it: a FROM item
    (VALUES ...) AS alias(names)."""
    for m in re.finditer(r"\bVALUES\b", sql):
        open_at = m.start() - 1
        if open_at < 0 or sql[open_at] != "(" or not re.search(r"(FROM|JOIN|,) $", sql[:open_at]):
            return False
        depth = 0
        for close_at in range(open_at, len(sql)):
            depth += {"(": 1, ")": -1}.get(sql[close_at], 0)
            if depth == 0:
                break
        if not re.match(r" AS \w+\(", sql[close_at + 1:]):
            return False
    return True


@pytest.mark.parametrize("read,sql,rows", TSQL_VALUES_ROWS)
def test_values_rows_written_for_tsql_keep_their_column_names(read, sql, rows):
    tsql = written_for(sql, read, "tsql")
    assert "(VALUES " in tsql and rows_only_as_derived_tables(tsql), tsql
    assert duckdb_rows(tsql, "tsql") == rows, tsql


# Rows in FROM written for a target that names them otherwise or reads
# them in another form, read back as that target and run in DuckDB: the
# query must still find the columns under the names it reads. Each case:
# (source, target, query, its rows).
FROM_ROWS_ROUND_TRIPS = [
    ("snowflake", "mysql", "SELECT column1 FROM VALUES (1), (2)", [(1,), (2,)]),
    ("snowflake", "mysql", "SELECT v.column2 FROM VALUES (1, 2), (3, 4) AS v", [(2,), (4,)]),
    ("postgres", "mysql", "SELECT s.column2 FROM (VALUES (1, 7)) AS s", [(7,)]),
    ("duckdb", "mysql", "SELECT x + col1 FROM (VALUES (1, 2), (3, 4)) AS v(x)", [(3,), (7,)]),
    ("spark", "mysql", "SELECT w.col2 FROM VALUES (1, 5), (2, 6) AS w WHERE w.col1 > 1", [(6,)]),
    # Targets that read rows as written but name their columns otherwise
    # (column1 against DuckDB's col0 and Spark's col1) get an alias list.
    ("duckdb", "postgres", "SELECT col0 FROM (VALUES (1), (2))", [(1,), (2,)]),
    ("duckdb", "postgres", "SELECT x * col1 FROM VALUES (2, 3), (4, 5) AS v(x)", [(6,), (20,)]),
    ("duckdb", "snowflake", "SELECT v.col1 FROM (VALUES (1, 'a'), (2, 'b')) AS v WHERE v.col0 = 2", [("b",)]),
    ("spark", "postgres", "SELECT col1 FROM VALUES (7)", [(7,)]),
    ("spark", "snowflake", "SELECT w.col2 FROM VALUES (1, 5), (2, 6) AS w WHERE w.col1 < 2", [(5,)]),
    ("spark", "trino", "SELECT a.col1 + b.col2 FROM VALUES (1) AS a JOIN VALUES (1, 10) AS b ON a.col1 = b.col1",
     [(11,)]),
    ("spark", "duckdb", "SELECT col2 FROM VALUES (1, 'x'), (2, 'y') AS v WHERE col1 > 1", [("y",)]),
    ("postgres", "duckdb", "SELECT v.column2 FROM (VALUES (1, 3), (2, 4)) AS v WHERE v.column1 = 1", [(3,)]),
    ("postgres", "spark", "SELECT column1 FROM (VALUES (8), (9)) AS v", [(8,), (9,)]),
    # Targets whose FROM reads no rows get SELECTs joined by UNION ALL.
    ("postgres", "bigquery", "SELECT a + b FROM (VALUES (1, 2), (3, 4)) AS v(a, b)", [(3,), (7,)]),
    ("snowflake", "redshift", "SELECT column1 FROM VALUES (1), (2)", [(1,), (2,)]),
    ("duckdb", "clickhouse", "SELECT col1 FROM (VALUES (1, 2), (3, 4)) AS v(x) WHERE x > 1", [(4,)]),
    ("spark", "tidb", "SELECT v.col2 FROM VALUES (1, 'a'), (2, 'b') AS v WHERE v.col1 = 2", [("b",)]),
    ("postgres", "starrocks", "SELECT t.x, v.y FROM (VALUES (1), (2)) AS t(x) JOIN (VALUES (2, 'z')) AS v(x, y)"
     " ON t.x = v.x", [(2, "z")]),
    ("postgres", "doris", "SELECT t.x, v.column1 FROM (VALUES (1), (2)) AS t(x)"
     " CROSS JOIN LATERAL (VALUES (t.x * 10), (t.x + 1)) AS v", [(1, 2), (1, 10), (2, 3), (2, 20)]),
    # Rows without an alias side by side: each made alias is the FROM's own.
    ("duckdb", "mysql", "SELECT * FROM (VALUES (1)), (VALUES (2))", [(1, 2)]),
    ("duckdb", "bigquery", "SELECT * FROM (VALUES (1)), (VALUES (2)) CROSS JOIN (VALUES (3))", [(1, 2, 3)]),
    ("duckdb", "mysql", "SELECT _values.x, col0 FROM (VALUES (1)) AS _values(x), (VALUES (2))", [(1, 2)]),
    # Rows with their own ORDER BY and LIMIT, which read the source's names.
    ("postgres", "bigquery", "SELECT a, column2 FROM ((VALUES (1, 2), (3, 4)) ORDER BY column2 DESC LIMIT 1) AS t(a)",
     [(3, 4)]),
    ("postgres", "mysql", "SELECT a, column2 FROM ((VALUES (1, 2), (3, 4)) ORDER BY column2 DESC LIMIT 1) AS t(a)",
     [(3, 4)]),
    ("duckdb", "postgres", "SELECT * FROM ((VALUES (1, 2), (3, 1)) ORDER BY col1 LIMIT 1) AS t(col1, col0)", [(3, 1)]),
    ("postgres", "duckdb", "SELECT * FROM ((VALUES (1, 2), (3, 1)) ORDER BY column2 LIMIT 1) AS t(a)", [(3, 1)]),
    ("spark", "tidb", "SELECT * FROM ((VALUES (1, 2), (3, 1)) ORDER BY col2 LIMIT 1 OFFSET 1) AS t(a, b)", [(1, 2)]),
]


NO_ROWS_IN_FROM = {"bigquery", "redshift", "tidb", "singlestore", "doris", "starrocks", "clickhouse"}


@pytest.mark.parametrize("read,write,sql,rows", FROM_ROWS_ROUND_TRIPS)
def test_rows_in_from_keep_their_names_through_the_target(read, write, sql, rows):
    written = written_for(sql, read, write)
    if write in NO_ROWS_IN_FROM:
        assert not re.search(r"\bVALUES\b", written, re.IGNORECASE), written
    assert duckdb_rows(written, write) == rows, written


# A CTE whose query is rows, written for a target that names their columns
# otherwise or has no rows, then run: in DuckDB and SQLite as written, from
# any other target read back as that target and written for DuckDB. Each
# case: (source, target, query, its rows).
CTE_ROWS = [
    ("postgres", "mysql", "WITH c AS (VALUES (1, 2), (3, 4)) SELECT column2 FROM c WHERE column1 > 1", [(4,)]),
    ("spark", "mysql", "WITH c AS (VALUES (1, 2)) SELECT col1 + col2 FROM c", [(3,)]),
    ("postgres", "bigquery", "WITH c(a) AS (VALUES (1, 2), (3, 4)) SELECT a * column2 FROM c", [(2,), (12,)]),
    ("postgres", "redshift", "WITH c AS (VALUES (5), (6)) SELECT column1 FROM c", [(5,), (6,)]),
    ("duckdb", "postgres", "WITH c AS (VALUES (1, 'a'), (2, 'b')) SELECT col1 FROM c WHERE col0 = 2", [("b",)]),
    ("postgres", "duckdb", "WITH c AS (VALUES (1, 2)) SELECT column1, column2 FROM c", [(1, 2)]),
    ("spark", "duckdb", "WITH c AS (VALUES (7, 8)) SELECT col2 FROM c", [(8,)]),
    ("postgres", "duckdb", "WITH c(a) AS (VALUES (1, 2)) SELECT a, column2 FROM c", [(1, 2)]),
    ("duckdb", "sqlite", "WITH c AS (VALUES (1, 2), (3, 4)) SELECT col1 FROM c WHERE col0 = 3", [(4,)]),
    ("postgres", "sqlite", "WITH c(a) AS (VALUES (1, 2)) SELECT a + column2 FROM c", [(3,)]),
    ("mysql", "sqlite", "WITH c AS (VALUES ROW(1, 2)) SELECT column_1 FROM c", [(2,)]),
]


@pytest.mark.parametrize("read,write,sql,rows", CTE_ROWS)
def test_cte_of_rows_keeps_its_names_through_the_target(read, write, sql, rows):
    import sqlite3

    written = written_for(sql, read, write)
    if write in NO_ROWS_IN_FROM:
        assert not re.search(r"\bVALUES\b", written, re.IGNORECASE), written
    if write == "sqlite":
        got = sorted(sqlite3.connect(":memory:").execute(written).fetchall())
    else:
        got = duckdb_rows(written, write)
    assert got == rows, written


# A CTE's column list written for BigQuery, which reads none, read back as
# BigQuery and run in DuckDB: the query must find the columns under the
# list's names. Each case: (query, its rows).
BIGQUERY_CTE_COLUMNS = [
    ("WITH c(a) AS (SELECT 1) SELECT a FROM c", [(1,)]),
    ("WITH c(a, b) AS (SELECT x AS b, y AS a FROM (SELECT 1 AS x, 2 AS y) AS s) SELECT a, b FROM c", [(1, 2)]),
    ("WITH c(a) AS (SELECT x AS y, z FROM (SELECT 1 AS x, 2 AS z UNION ALL SELECT 3, 4) AS s ORDER BY y DESC"
     " LIMIT 1) SELECT a, z FROM c", [(3, 4)]),
    ("WITH c(a) AS (SELECT x FROM (SELECT 1 AS x) AS s UNION ALL SELECT 2) SELECT a FROM c", [(1,), (2,)]),
    ("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3) SELECT n FROM c",
     [(1,), (2,), (3,)]),
]


@pytest.mark.parametrize("sql,rows", BIGQUERY_CTE_COLUMNS)
def test_cte_column_list_keeps_its_names_for_bigquery(sql, rows):
    written = written_for(sql, "postgres", "bigquery")
    assert duckdb_rows(written, "bigquery") == rows, written


# Rows in FROM under names SQLite's rows do not have (a derived table's
# alias list, which sqlite3 refuses, or another engine's names for them),
# written for SQLite and run there: the columns must come out under the
# names the query gives, with its rows. Each case: (source, query, column
# names, rows).
SQLITE_FROM_ROWS = [
    ("postgres", "SELECT * FROM (VALUES (1), (3)) AS v(x) WHERE x > 1", ["x"], [(3,)]),
    ("postgres", "SELECT v.x, v.column2 FROM (VALUES (1, 2)) AS v(x)", ["x", "column2"], [(1, 2)]),
    ("postgres", "SELECT v.column1 FROM (VALUES (4)) AS v(column1)", ["column1"], [(4,)]),
    ("duckdb", "SELECT col0 FROM (VALUES (1), (2))", ["col0"], [(1,), (2,)]),
    ("duckdb", "SELECT * FROM (VALUES (1, 'a')) AS v(k)", ["k", "col1"], [(1, "a")]),
    ("spark", "SELECT col2 FROM VALUES (1, 2) AS v", ["col2"], [(2,)]),
    ("snowflake", "SELECT column1 FROM VALUES (5), (6)", ["column1"], [(5,), (6,)]),
    ("postgres", "SELECT a.x, b.y FROM (VALUES (1), (2)) AS a(x) JOIN (VALUES (2, 'b')) AS b(x, y) ON a.x = b.x",
     ["x", "y"], [(2, "b")]),
    # Rows with their own ORDER BY and LIMIT, which read the source's names
    # (sqlite3 reads no clauses after bare rows); renamed outside them, even
    # where the new names swap the old.
    ("postgres", "SELECT * FROM ((VALUES (1, 2), (3, 4)) ORDER BY column2 DESC LIMIT 1) AS t(a, b)", ["a", "b"],
     [(3, 4)]),
    ("postgres", "SELECT * FROM ((VALUES (1, 2), (3, 4)) ORDER BY column1 LIMIT 1 OFFSET 1) AS t(a)",
     ["a", "column2"], [(3, 4)]),
    ("postgres", "SELECT * FROM ((VALUES (1, 2), (3, 1)) ORDER BY column2 LIMIT 1) AS t(column2, column1)",
     ["column2", "column1"], [(3, 1)]),
    ("duckdb", "SELECT * FROM ((VALUES (5), (6)) ORDER BY col0 DESC LIMIT 1)", ["col0"], [(6,)]),
]


@pytest.mark.parametrize("read,sql,names,rows", SQLITE_FROM_ROWS)
def test_rows_in_from_run_in_sqlite_under_the_names_the_query_reads(read, sql, names, rows):
    import sqlite3
    written = written_for(sql, read, "sqlite")
    cursor = sqlite3.connect(":memory:").execute(written)
    assert [d[0] for d in cursor.description] == names, written
    assert sorted(cursor.fetchall()) == rows, written


# SELECT * over USING and NATURAL joins: DuckDB and SQLite list the left
# side as it stands (each merged column where the left side has it), then
# the right side's other columns. The qualified query must give the columns
# and rows of the query as written.
JOIN_TABLES = {
    "a": (("x", "k", "p", "m"), [(1, 2, 3, 4), (5, 6, 7, 8), (9, 200, 10, 100)]),
    "b": (("m", "y", "k", "q"), [(4, 9, 2, 10), (100, 11, 200, 12), (300, 13, 14, 15)]),
    "c": (("z", "k", "w"), [(16, 2, 17), (18, 14, 19)]),
    "d": (("y", "r"), [(9, 20), (13, 21)]),
}
JOIN_QUERIES = [
    "SELECT * FROM a JOIN b USING (k)",
    "SELECT * FROM a LEFT JOIN b USING (k, m)",
    "SELECT * FROM a RIGHT JOIN b USING (m, k)",
    "SELECT * FROM a FULL JOIN b USING (k)",
    "SELECT * FROM b JOIN a USING (k)",
    "SELECT * FROM a NATURAL JOIN b",
    "SELECT * FROM a NATURAL LEFT JOIN b",
    "SELECT * FROM b NATURAL FULL JOIN a",
    "SELECT * FROM a JOIN b USING (k) JOIN c USING (k)",
    "SELECT * FROM a JOIN b USING (k) LEFT JOIN d USING (y)",
    "SELECT * FROM d NATURAL JOIN b JOIN a USING (k)",
    "SELECT *, m FROM a JOIN b USING (m)",
    "SELECT a.*, * FROM a NATURAL JOIN b",
    # b has k = 14 where a has no row: after a RIGHT or FULL join the merged
    # k is b's, and c matches it.
    "SELECT * FROM a RIGHT JOIN b USING (k) JOIN c USING (k)",
    "SELECT * FROM a FULL JOIN b USING (k) JOIN c USING (k)",
    "SELECT * FROM a RIGHT JOIN b USING (m, k) NATURAL JOIN c",
    "SELECT k, z FROM a FULL JOIN b USING (k) FULL JOIN c USING (k)",
    "SELECT * FROM a NATURAL FULL JOIN b LEFT JOIN c USING (k)",
    "SELECT * FROM a LEFT JOIN b USING (k) JOIN c USING (k)",
]


def join_schema(tmp_path):
    schema = tmp_path / "schema.json"
    schema.write_text(json.dumps({"tables": [
        {"name": name, "columns": [{"name": c, "type": "INT"} for c in columns]}
        for name, (columns, _) in JOIN_TABLES.items()]}))
    return schema


def fill_join_tables(con):
    for name, (columns, rows) in JOIN_TABLES.items():
        con.execute(f"CREATE TABLE {name} ({', '.join(c + ' INT' for c in columns)})")
        con.executemany(f"INSERT INTO {name} VALUES ({', '.join('?' for _ in columns)})", rows)


# A join in parentheses under an alias lists its columns in the same order.
ALIASED_JOIN_QUERIES = [
    "SELECT * FROM (a JOIN b USING (k)) AS j",
    "SELECT j.* FROM (a NATURAL JOIN b) AS j",
    "SELECT * FROM (a JOIN b USING (k) JOIN c USING (k)) AS j",
    "SELECT * FROM (b LEFT JOIN a USING (m, k)) AS j",
]


@pytest.mark.parametrize("sql", JOIN_QUERIES + ALIASED_JOIN_QUERIES)
def test_qualified_join_stars_run_in_duckdb(sql, tmp_path):
    import duckdb  # installed by the setup: this test must run, not skip
    out = qualify(sql, "--dialect", "duckdb", "--schema", str(join_schema(tmp_path)))
    assert out.returncode == 0, out.stderr.decode()
    [written] = json.loads(out.stdout)
    # A plain join's merge is written out; a join under an alias stays whole
    # inside its parentheses.
    if sql in JOIN_QUERIES:
        assert "USING" not in written and "NATURAL" not in written, written
    con = duckdb.connect()
    fill_join_tables(con)
    original, qualified = con.sql(sql), con.sql(written)
    assert qualified.columns == original.columns, written
    assert sorted(qualified.fetchall(), key=repr) == sorted(original.fetchall(), key=repr), written


@pytest.mark.parametrize("sql", JOIN_QUERIES)
def test_qualified_join_stars_run_in_sqlite(sql, tmp_path):
    import sqlite3
    if sqlite3.sqlite_version_info < (3, 39) and ("RIGHT" in sql or "FULL" in sql):
        pytest.skip("this SQLite has no RIGHT or FULL join")
    out = qualify(sql, "--dialect", "sqlite", "--schema", str(join_schema(tmp_path)))
    assert out.returncode == 0, out.stderr.decode()
    [written] = json.loads(out.stdout)
    con = sqlite3.connect(":memory:")
    fill_join_tables(con)
    original, qualified = con.execute(sql), con.execute(written)
    assert [d[0] for d in qualified.description] == [d[0] for d in original.description], written
    assert sorted(qualified.fetchall(), key=repr) == sorted(original.fetchall(), key=repr), written


def test_qualified_join_stars_keep_merged_columns_first_in_postgres(tmp_path):
    # PostgreSQL (as the SQL standard) lists the merged columns first, in
    # USING order (NATURAL: the left side's order), then the rest of each side.
    schema = str(join_schema(tmp_path))
    cases = {
        "SELECT * FROM a JOIN b USING (m, k)": ["m", "k", "x", "p", "y", "q"],
        "SELECT * FROM b NATURAL JOIN a": ["m", "k", "y", "q", "x", "p"],
        "SELECT * FROM a JOIN b USING (k) JOIN d USING (y)": ["y", "k", "x", "p", "m", "m", "q", "r"],
    }
    for sql, names in cases.items():
        out = run_command("annotate", sql, "--dialect", "postgres", "--schema", schema)
        assert out.returncode == 0, out.stderr.decode()
        [columns] = json.loads(out.stdout)
        assert [c["name"] for c in columns] == names, sql


def test_annotate_writes_the_typed_output_columns_of_each_statement(tmp_path):
    schema = tmp_path / "schema.json"
    schema.write_text(json.dumps(SCHEMA))
    out = run_command("annotate", "SELECT * FROM t; SELECT COUNT(*) AS n, foo(a) FROM t", "--dialect", "generic",
                      "--schema", str(schema))
    assert out.returncode == 0, out.stderr.decode()
    assert json.loads(out.stdout) == [
        [{"name": "a", "type": "INT"}, {"name": "b", "type": "TEXT"}],
        [{"name": "n", "type": "BIGINT"}, {"name": "_col_1", "type": "UNKNOWN"}],
    ]
    assert run_command("annotate", "SELECT 1", "--bogus").returncode == 2


def test_validate_writes_one_result_per_statement(tmp_path):
    schema = tmp_path / "schema.json"
    schema.write_text(json.dumps({"tables": [{"name": "t", "columns": [{"name": "a", "type": "INT"}]}],
                                  "strict": False}))
    sql = "SELECT a FROM t; SELECT zz FROM t"
    out = run_command("validate", sql, "--dialect", "postgres", "--schema", str(schema))
    assert out.returncode == 0, out.stderr.decode()
    at = sql.index("zz")
    unknown = {"message": "Unknown column 'zz' in table 't'", "line": 1, "column": at + 3,
               "code": "E201", "start": at, "end": at + 2}
    # The schema turns strict mode off: a warning, and the result stays valid.
    assert json.loads(out.stdout) == [{"valid": True, "errors": []},
                                      {"valid": True, "errors": [{**unknown, "severity": "warning"}]}]
    # --strict wins over the schema.
    out = run_command("validate", sql, "--dialect", "postgres", "--schema", str(schema), "--strict")
    assert json.loads(out.stdout)[1] == {"valid": False, "errors": [{**unknown, "severity": "error"}]}
    # An invalid statement fails the run, as a linter's finding does.
    assert out.returncode == 1


def test_validate_reports_a_text_that_does_not_parse_as_one_result():
    out = run_command("validate", "SELECT (", "--dialect", "postgres")
    assert out.returncode == 1, out.stderr.decode()
    [result] = json.loads(out.stdout)
    assert result["valid"] is False
    [diagnostic] = result["errors"]
    assert diagnostic["severity"] == "error" and diagnostic["code"] in ("E001", "E003")
    assert run_command("validate", "SELECT 1", "--bogus").returncode == 2


def test_analyze_writes_one_analysis_per_statement(tmp_path):
    schema = tmp_path / "schema.json"
    schema.write_text(json.dumps({"tables": [
        {"name": "t", "columns": [{"name": "a", "type": "INT", "nullable": False}, {"name": "b", "type": "INT"}]},
    ]}))
    sql = "WITH c AS (SELECT a FROM t) SELECT a AS x FROM c; INSERT INTO t VALUES (1, 2)"
    out = run_command("analyze", sql, "--dialect", "postgres", "--schema", str(schema))
    assert out.returncode == 0, out.stderr.decode()
    first, second = json.loads(out.stdout)
    analysis = first["analysis"]
    assert analysis["shape"] == "select" and analysis["ctes"] == ["c"]
    assert [b["name"] for b in analysis["baseTables"]] == ["t"]
    [x] = analysis["projections"]
    # x is t.a through the CTE, and t.a is declared NOT NULL.
    assert (x["name"], x["transformKind"], x["nullability"]) == ("x", "direct", "non_null")
    assert [(u["table"], u["column"], u["sourceKind"]) for u in x["upstream"]] == [("t", "a", "table")]
    assert second == {"error": "Internal error: analyze_query requires a SELECT or set operation query"}
    assert run_command("analyze", "SELECT 1", "--bogus").returncode == 2
    # A text that does not parse is a library error.
    failed = run_command("analyze", "SELECT (", "--dialect", "postgres")
    assert failed.returncode == 1 and failed.stderr


# Calls of other dialects written for DuckDB (date formatting and parsing,
# byte counts, sizes): what DuckDB computes must be what the source dialect
# documents for the call. Each case: (source dialect, query, its single value in the source).
FORMAT_CALL_CASES = [
    ("postgres", "SELECT TO_CHAR(TIMESTAMP '2024-03-05 07:08:09', 'FMDD FMMonth YYYY HH12:MI AM')",
     "5 March 2024 07:08 AM"),
    ("postgres", "SELECT TO_DATE('05/03/2024', 'DD/MM/YYYY')", datetime.date(2024, 3, 5)),
    ("postgres", "SELECT TO_TIMESTAMP('2024-03-05T07:08', 'YYYY-MM-DD\"T\"HH24:MI')",
     datetime.datetime(2024, 3, 5, 7, 8)),
    # Oracle's FM switches padding off for the rest of the format.
    ("oracle", "SELECT TO_CHAR(DATE '2024-01-05', 'fmDD/MM')", "5/1"),
    ("oracle", "SELECT TO_CHAR(DATE '2024-01-05', 'FMMonth DD, YYYY')", "January 5, 2024"),
    ("oracle", "SELECT TO_CHAR(DATE '2024-01-05', 'FMDD FMMM')", "5 01"),
    # Oracle's DATE holds the time of day.
    ("oracle", "SELECT TO_DATE('2024-01-02 10:30', 'YYYY-MM-DD HH24:MI')", datetime.datetime(2024, 1, 2, 10, 30)),
    ("snowflake", "SELECT TO_CHAR(TO_TIMESTAMP('2024-01-02 03:04:05.678', 'YYYY-MM-DD HH24:MI:SS.FF3'),"
     " 'YYYYMMDD HH24:MI:SS.FF3')", "20240102 03:04:05.678"),
    ("mysql", "SELECT DATE_FORMAT(TIMESTAMP '2024-03-05 14:07:09', '%e %M %Y, %l:%i %p')", "5 March 2024, 2:07 PM"),
    ("mysql", "SELECT STR_TO_DATE('31/12/2023', '%d/%m/%Y')", datetime.date(2023, 12, 31)),
    ("mysql", "SELECT STR_TO_DATE('13:45', '%H:%i')", datetime.time(13, 45)),
    ("mysql", "SELECT STR_TO_DATE('not a date', '%d/%m/%Y')", None),
    ("spark", "SELECT date_format(TIMESTAMP '2024-03-05 14:07:09', 'EEE, d MMM yyyy HH:mm')", "Tue, 5 Mar 2024 14:07"),
    ("spark", "SELECT to_date('20240305', 'yyyyMMdd')", datetime.date(2024, 3, 5)),
    ("spark", "SELECT to_timestamp('2024', 'dd/MM/yyyy')", None),
    ("bigquery", "SELECT FORMAT_DATE('%F %A', DATE '2024-03-05')", "2024-03-05 Tuesday"),
    ("bigquery", "SELECT PARSE_DATE('%Y%m%d', '20240305')", datetime.date(2024, 3, 5)),
    ("tsql", "SELECT FORMAT(CAST('2024-03-05 14:07:09.25' AS DATETIME2), 'dddd, d MMM yyyy hh:mm:ss.fff tt')",
     "Tuesday, 5 Mar 2024 02:07:09.250 PM"),
    # .NET's % makes a lone letter a custom field: '%d' is the day.
    ("tsql", "SELECT FORMAT(CAST('2024-03-05' AS DATE), '%d')", "5"),
    # DATE_PART with a bare part: 2024-03-03 is a Sunday (the weekday 0 of
    # both under their defaults, ISO weekday 7), the 63rd day of 2024 (31 +
    # 29 + 3); their week is the ISO week, which numbers 2023-01-01, a
    # Sunday, week 52 of 2022 and 2024-12-30, a Monday, week 1 of 2025.
    # Snowflake's m is the minute, its nanoseconds those of the second.
    ("snowflake", "SELECT DATE_PART(dy, DATE '2024-03-03')", 63),
    ("snowflake", "SELECT DATE_PART(dw, DATE '2024-03-03')", 0),
    ("snowflake", "SELECT DATE_PART(dayofweek, DATE '2024-03-09')", 6),
    ("snowflake", "SELECT DATE_PART(dayofweekiso, DATE '2024-03-03')", 7),
    ("snowflake", "SELECT DATE_PART(week, DATE '2023-01-01')", 52),
    ("snowflake", "SELECT DATE_PART(w, DATE '2024-12-30')", 1),
    ("snowflake", "SELECT DATE_PART(weekiso, DATE '2024-01-01')", 1),
    ("snowflake", "SELECT DATE_PART(yearofweek, DATE '2023-01-01')", 2022),
    ("snowflake", "SELECT DATE_PART(m, CAST('2024-01-01 10:07:00' AS TIMESTAMP))", 7),
    ("snowflake", "SELECT DATE_PART(y, DATE '2024-03-03')", 2024),
    ("snowflake", "SELECT DATE_PART(ns, CAST('2024-01-01 10:00:05.123456' AS TIMESTAMP))", 123456000),
    ("redshift", "SELECT DATE_PART(dow, DATE '2024-03-03')", 0),
    ("redshift", "SELECT DATE_PART(dw, DATE '2024-03-08')", 5),
    ("redshift", "SELECT DATE_PART(dy, DATE '2024-12-31')", 366),
    ("redshift", "SELECT DATE_PART(week, DATE '2023-01-01')", 52),
    ("redshift", "SELECT DATE_PART(w, DATE '2024-12-30')", 1),
    ("redshift", "SELECT DATEPART(h, CAST('2024-01-01 10:07:00' AS TIMESTAMP))", 10),
    # EXTRACT takes the same parts (the same dates as above). Redshift's
    # EXTRACT gives the milliseconds of the second alone (its documented
    # 12:08:43.101 gives 101, not 43101), and its century counts from the
    # years ending in 01 (2000 closes the 20th), its millennium so too.
    ("snowflake", "SELECT EXTRACT(dy FROM DATE '2024-03-03')", 63),
    ("snowflake", "SELECT EXTRACT(yearday FROM DATE '2024-12-31')", 366),
    ("snowflake", "SELECT EXTRACT(dw FROM DATE '2024-03-03')", 0),
    ("snowflake", "SELECT EXTRACT(dayofweekiso FROM DATE '2024-03-03')", 7),
    ("snowflake", "SELECT EXTRACT(wk FROM DATE '2023-01-01')", 52),
    ("snowflake", "SELECT EXTRACT(weekiso FROM DATE '2024-12-30')", 1),
    ("snowflake", "SELECT EXTRACT(yearofweekiso FROM DATE '2023-01-01')", 2022),
    ("snowflake", "SELECT EXTRACT(q FROM DATE '2024-05-20')", 2),
    ("snowflake", "SELECT EXTRACT(m FROM CAST('2024-01-01 10:07:00' AS TIMESTAMP))", 7),
    ("snowflake", "SELECT EXTRACT(ns FROM CAST('2024-01-01 10:00:05.123456' AS TIMESTAMP))", 123456000),
    # Snowflake's epoch in seconds is whole: the seconds from 1970 to the
    # time's own second (2013-05-09 06:39:20 is 15834 days and 23960
    # seconds on), before 1970 too (23:59:59.5 on the eve is in second -1).
    ("snowflake", "SELECT EXTRACT(epoch FROM CAST('2013-05-09 06:39:20.123' AS TIMESTAMP))", 1368081560),
    ("snowflake", "SELECT DATE_PART(epoch_second, CAST('2024-01-01 00:00:00.999' AS TIMESTAMP))", 1704067200),
    ("snowflake", "SELECT DATE_PART(epoch, DATE '1970-01-02')", 86400),
    ("snowflake", "SELECT EXTRACT(epoch_seconds FROM CAST('1969-12-31 23:59:59.5' AS TIMESTAMP))", -1),
    ("snowflake", "SELECT DATE_PART(epoch_second, CAST('9999-12-31 23:59:59.999999' AS TIMESTAMP))", 253402300799),
    ("redshift", "SELECT EXTRACT(ms FROM CAST('2009-09-09 12:08:43.101' AS TIMESTAMP))", 101),
    ("redshift", "SELECT EXTRACT(millisecond FROM CAST('2009-09-09 12:08:43.101' AS TIMESTAMP))", 101),
    ("redshift", "SELECT EXTRACT(msec FROM CAST('2024-01-01 10:00:59.999' AS TIMESTAMP))", 999),
    ("redshift", "SELECT EXTRACT(dw FROM DATE '2024-03-08')", 5),
    ("redshift", "SELECT EXTRACT(dy FROM DATE '2024-03-01')", 61),
    ("redshift", "SELECT EXTRACT(w FROM DATE '2024-12-30')", 1),
    ("redshift", "SELECT EXTRACT(qtr FROM DATE '2024-05-20')", 2),
    ("redshift", "SELECT EXTRACT(c FROM DATE '2000-12-16')", 20),
    ("redshift", "SELECT EXTRACT(centuries FROM DATE '2001-01-01')", 21),
    ("redshift", "SELECT EXTRACT(decs FROM DATE '2024-03-01')", 202),
    ("redshift", "SELECT EXTRACT(mil FROM DATE '2000-12-31')", 2),
    ("redshift", "SELECT EXTRACT(millennia FROM DATE '2001-01-01')", 3),
    # Byte counts of text: é is two bytes in UTF-8.
    ("snowflake", "SELECT OCTET_LENGTH('é')", 2),
    ("postgres", "SELECT OCTET_LENGTH('aé')", 3),
    # Spark's SIZE: elements of an array, entries of a map, -1 for NULL.
    ("spark", "SELECT SIZE(array(1, 2, 3))", 3),
    ("spark", "SELECT SIZE(map(1, 'a'))", 1),
    ("spark", "SELECT SIZE(NULL)", -1),
    # BigQuery's REGEXP_EXTRACT: the one group, else the whole match; NULL
    # without a match. Spark's takes group 1.
    ("bigquery", "SELECT REGEXP_EXTRACT('foo123', r'[a-z]+([0-9]+)')", "123"),
    ("bigquery", "SELECT REGEXP_EXTRACT('abc', 'b.')", "bc"),
    ("bigquery", "SELECT REGEXP_EXTRACT('abc', 'x(y)')", None),
    ("bigquery", "SELECT REGEXP_EXTRACT_ALL('a1b22', '[a-z]([0-9]+)')", ["1", "22"]),
    ("spark", "SELECT regexp_extract('foo123', '([a-z]+)([0-9]+)')", "foo"),
    # DATEADD keeps a DATE a DATE under whole days; a month past the 31st
    # ends on the next month's last day.
    ("snowflake", "SELECT DATEADD(day, 1, DATE '2024-01-31')", datetime.date(2024, 2, 1)),
    ("snowflake", "SELECT DATEADD(month, 1, DATE '2024-01-31')", datetime.date(2024, 2, 29)),
    ("snowflake", "SELECT DATEADD(hour, 2, CAST('2024-01-01 23:00:00' AS TIMESTAMP))",
     datetime.datetime(2024, 1, 2, 1, 0)),
    # Snowflake's DATEDIFF(week) counts the week starts (Mondays, its
    # default) crossed: Sunday 2024-03-03 to Monday 2024-03-04 is one,
    # Monday to Sunday none, whatever the time of day; 2024 (from Monday
    # January 1st) has 52 more Mondays.
    ("snowflake", "SELECT DATEDIFF(week, DATE '2024-03-03', DATE '2024-03-04')", 1),
    ("snowflake", "SELECT DATEDIFF(wk, DATE '2024-03-04', DATE '2024-03-10')", 0),
    ("snowflake", "SELECT DATEDIFF(weeks, CAST('2024-03-03 23:00:00' AS TIMESTAMP), "
                  "CAST('2024-03-04 01:00:00' AS TIMESTAMP))", 1),
    ("snowflake", "SELECT DATEDIFF(week, DATE '2024-01-01', DATE '2024-12-31')", 52),
    ("snowflake", "SELECT DATEDIFF(week, DATE '2024-03-11', DATE '2024-03-03')", -2),
    # Snowflake reads strings here as timestamps: the same counts, and a
    # day boundary crossed within two hours.
    ("snowflake", "SELECT DATEDIFF(week, '2024-03-03', '2024-03-04')", 1),
    ("snowflake", "SELECT DATEDIFF(day, '2024-03-02 23:00:00', '2024-03-03 01:00:00')", 1),
    ("snowflake", "SELECT DATEDIFF(month, '2024-01-31', '2024-02-01')", 1),
    ("tsql", "SELECT DATEADD(day, 1, CAST('2024-02-28' AS DATE))", datetime.date(2024, 2, 29)),
    ("tsql", "SELECT DATEADD(week, 2, '2024-01-01')", datetime.datetime(2024, 1, 15)),
    # ADD_MONTHS: from the last day of a month to the last day of the other
    # (Snowflake, Oracle, Hive), the day kept in Spark.
    ("snowflake", "SELECT ADD_MONTHS(DATE '2024-02-29', 1)", datetime.date(2024, 3, 31)),
    ("snowflake", "SELECT ADD_MONTHS(DATE '2024-01-31', 1)", datetime.date(2024, 2, 29)),
    ("snowflake", "SELECT ADD_MONTHS(DATE '2024-01-15', -1)", datetime.date(2023, 12, 15)),
    ("snowflake", "SELECT ADD_MONTHS(CAST('2024-04-30 10:00:00' AS TIMESTAMP), 1)",
     datetime.datetime(2024, 5, 31, 10, 0)),
    ("snowflake", "SELECT ADD_MONTHS(CAST('2024-04-29 10:00:00' AS TIMESTAMP), 1)",
     datetime.datetime(2024, 5, 29, 10, 0)),
    ("spark", "SELECT add_months(DATE '2024-02-29', 1)", datetime.date(2024, 3, 29)),
    # TIMESTAMP_DIFF counts whole units.
    ("bigquery", "SELECT TIMESTAMP_DIFF(TIMESTAMP '2024-01-01 02:00:00', TIMESTAMP '2024-01-01 00:30:00', HOUR)", 1),
    ("bigquery", "SELECT TIMESTAMP_DIFF(TIMESTAMP '2024-01-02 23:00:00', TIMESTAMP '2024-01-01 23:30:00', DAY)", 0),
    # Hive's ADD_MONTHS takes the date of a timestamp, the last day of April
    # whatever its time of day.
    ("hive", "SELECT ADD_MONTHS(CAST('2024-04-30 10:00:00' AS TIMESTAMP), 1)", datetime.date(2024, 5, 31)),
    ("hive", "SELECT ADD_MONTHS(CAST('2024-04-29 10:00:00' AS TIMESTAMP), 1)", datetime.date(2024, 5, 29)),
    # Division by zero: 0 for DIV0, NULL for SAFE_DIVIDE.
    ("snowflake", "SELECT DIV0(1, 0)", 0),
    ("snowflake", "SELECT DIV0(3, 2)", 1.5),
    ("bigquery", "SELECT SAFE_DIVIDE(1, 0)", None),
    ("bigquery", "SELECT SAFE_DIVIDE(5, 1 + 1)", 2.5),
    ("bigquery", "SELECT SAFE_DIVIDE(1, NULL)", None),
    ("bigquery", "SELECT SAFE_DIVIDE(6, SAFE_DIVIDE(4, 2))", 3.0),
    ("bigquery", "SELECT SAFE_DIVIDE(6, SAFE_DIVIDE(4, 0))", None),
    # Names DuckDB spells otherwise.
    ("tsql", "SELECT REPLICATE('ab', 3)", "ababab"),
    ("tsql", "SELECT EOMONTH(CAST('2024-02-10' AS DATE))", datetime.date(2024, 2, 29)),
    ("snowflake", "SELECT EDITDISTANCE('kitten', 'sitting')", 3),
    ("snowflake", "SELECT ZEROIFNULL(NULL)", 0),
    ("postgres", "SELECT btrim('xxaxx', 'x')", "a"),
    ("postgres", "SELECT btrim('  a ')", "a"),
    ("spark", "SELECT to_date('2024-01-02')", datetime.date(2024, 1, 2)),
    ("spark", "SELECT to_date('no date')", None),
]


@pytest.mark.parametrize("read,sql,value", FORMAT_CALL_CASES)
def test_transpiled_calls_give_the_source_value_in_duckdb(read, sql, value):
    import duckdb  # installed by the setup: this test must run, not skip
    written = written_for(sql, read, "duckdb")
    assert duckdb.connect().sql(written).fetchall() == [(value,)], written


# Snowflake's epoch seconds are a whole number in DuckDB too, not a
# fraction that compares equal when the time has none.
@pytest.mark.parametrize("sql", [
    "SELECT EXTRACT(epoch FROM CAST('2024-01-01 00:00:00' AS TIMESTAMP))",
    "SELECT DATE_PART(epoch_second, DATE '2024-01-01')",
])
def test_snowflake_epoch_seconds_are_whole_in_duckdb(sql):
    import duckdb  # installed by the setup: this test must run, not skip
    written = written_for(sql, "snowflake", "duckdb")
    [(value,)] = duckdb.connect().sql(written).fetchall()
    assert type(value) is int and value == 1704067200, written


# T-SQL's date-part words, each spelling of each unit, in DATEDIFF (the unit
# boundaries crossed) and DATEADD, written for DuckDB. Its y and dy are the
# day of the year and dw the weekday: DATEDIFF counts them and DATEADD adds
# them in days. The wide pair: 2023-02-15 10:30:00 to 2024-03-01 08:15:30 is
# 1 year, 4 quarters (Q1 to Q1), 13 months, 380 days (365 to 2024-02-15, 15
# more to March 1st), 380 * 24 - 2 = 9118 hours, 380 * 1440 + 495 - 630 =
# 547065 minutes and 380 * 86400 + 29730 - 37800 = 32823930 seconds. The
# narrow pair, 23:59:58.9995 to 00:00:01.00025 over New Year (T-SQL's int
# result overflows past 24 days of milliseconds): 3 seconds, 2001
# milliseconds (86398999 to 86401000) and 2000750 microseconds.
_WIDE = "CAST('2023-02-15 10:30:00' AS DATETIME2), CAST('2024-03-01 08:15:30' AS DATETIME2)"
_NARROW = "CAST('2023-12-31 23:59:58.9995' AS DATETIME2), CAST('2024-01-01 00:00:01.00025' AS DATETIME2)"
_DIFF_UNITS = [
    # (the spellings, the pair, the count)
    (("yy", "yyyy", "year"), _WIDE, 1),
    (("q", "qq", "quarter"), _WIDE, 4),
    (("m", "mm", "month"), _WIDE, 13),
    (("y", "dy", "dayofyear"), _WIDE, 380),
    (("d", "dd", "day"), _WIDE, 380),
    (("dw", "weekday"), _WIDE, 380),
    (("hh", "hour"), _WIDE, 9118),
    (("n", "mi", "minute"), _WIDE, 547065),
    (("s", "ss", "second"), _WIDE, 32823930),
    (("s", "ss", "second"), _NARROW, 3),
    (("mi", "n"), _NARROW, 1),
    (("y", "yy", "m", "q"), _NARROW, 1),
    (("ms", "millisecond"), _NARROW, 2001),
    (("mcs", "microsecond"), _NARROW, 2000750),
]
# DATEADD(unit, 1, ...) from 2024-01-31 10:00: a month or quarter past the
# 31st ends on that month's last day.
_START = datetime.datetime(2024, 1, 31, 10, 0)
_ADD_UNITS = [
    (("yy", "yyyy", "year"), datetime.datetime(2025, 1, 31, 10, 0)),
    (("q", "qq", "quarter"), datetime.datetime(2024, 4, 30, 10, 0)),
    (("m", "mm", "month"), datetime.datetime(2024, 2, 29, 10, 0)),
    (("y", "dy", "dayofyear", "d", "dd", "day", "dw", "weekday"), datetime.datetime(2024, 2, 1, 10, 0)),
    (("wk", "ww", "week"), datetime.datetime(2024, 2, 7, 10, 0)),
    (("hh", "hour"), datetime.datetime(2024, 1, 31, 11, 0)),
    (("n", "mi", "minute"), datetime.datetime(2024, 1, 31, 10, 1)),
    (("s", "ss", "second"), datetime.datetime(2024, 1, 31, 10, 0, 1)),
    (("ms", "millisecond"), datetime.datetime(2024, 1, 31, 10, 0, 0, 1000)),
    (("mcs", "microsecond"), datetime.datetime(2024, 1, 31, 10, 0, 0, 1)),
]
TSQL_UNIT_CASES = (
    [(f"SELECT DATEDIFF({u}, {pair})", count) for spellings, pair, count in _DIFF_UNITS for u in spellings]
    + [(f"SELECT DATEDIFF_BIG({u}, {pair})", count) for u, pair, count in [("d", _WIDE, 380), ("ms", _NARROW, 2001)]]
    + [(f"SELECT DATEADD({u}, 1, CAST('{_START}' AS DATETIME2))", value)
       for spellings, value in _ADD_UNITS for u in spellings]
    # A DATE stays a DATE under whole days, months and years.
    + [(f"SELECT DATEADD({u}, 1, CAST('2024-01-31' AS DATE))", value)
       for u, value in [("d", datetime.date(2024, 2, 1)), ("y", datetime.date(2024, 2, 1)),
                        ("m", datetime.date(2024, 2, 29)), ("q", datetime.date(2024, 4, 30))]]
)

# DATEDIFF's week counts the Sundays crossed, whatever DATEFIRST says:
# Saturday to Sunday is one, Sunday to Saturday none; 2024 has 52 Sundays
# after January 1st, a Monday (January 7th to December 29th). Its w is the
# weekday, counted in days as DATEADD adds it.
_DT = "CAST('{}' AS DATE)"
_TS = "CAST('{}' AS DATETIME2)"
TSQL_UNIT_CASES += [
    (f"SELECT DATEDIFF(wk, {_DT.format('2024-03-02')}, {_DT.format('2024-03-03')})", 1),
    (f"SELECT DATEDIFF(ww, {_DT.format('2024-03-03')}, {_DT.format('2024-03-09')})", 0),
    (f"SELECT DATEDIFF(week, {_TS.format('2024-03-02 23:00')}, {_TS.format('2024-03-03 01:00')})", 1),
    (f"SELECT DATEDIFF(week, {_DT.format('2024-01-01')}, {_DT.format('2024-12-31')})", 52),
    (f"SELECT DATEDIFF(wk, {_DT.format('2024-03-10')}, {_DT.format('2024-03-02')})", -2),
    (f"SELECT DATEDIFF_BIG(wk, {_DT.format('2024-03-02')}, {_DT.format('2024-03-10')})", 2),
    (f"SELECT DATEDIFF(w, {_DT.format('2024-03-02')}, {_DT.format('2024-03-10')})", 8),
    (f"SELECT DATEADD(w, 1, {_TS.format('2024-01-31 10:00')})", datetime.datetime(2024, 2, 1, 10, 0)),
]

# The other calls that take a date-part word. 2024-03-03 is a Sunday (T-SQL's
# weekday 1 under its default DATEFIRST 7, Sunday first; DuckDB counts it
# 0), 2024-03-01 the 61st day of 2024 (31 + 29 + 1), 2024-01-01 a Monday
# and 1900-01-01, DATE_BUCKET's origin, a Monday too.
TSQL_UNIT_CASES += [
    # DATEPART: the day of the year, the weekday (Sunday 1 ... Saturday 7),
    # the ISO week (2023-01-01, a Sunday, ends ISO week 52 of 2022) and the
    # fraction of the second alone.
    (f"SELECT DATEPART(dy, {_TS.format('2024-03-01 10:00')})", 61),
    (f"SELECT DATEPART(y, {_DT.format('2024-03-01')})", 61),
    (f"SELECT DATEPART(dayofyear, {_DT.format('2024-12-31')})", 366),
    (f"SELECT DATEPART(dw, {_DT.format('2024-03-03')})", 1),
    (f"SELECT DATEPART(weekday, {_DT.format('2024-03-09')})", 7),
    (f"SELECT DATEPART(dw, {_TS.format('2024-03-04 23:00')})", 2),
    (f"SELECT DATEPART(w, {_DT.format('2024-03-03')})", 1),
    (f"SELECT DATEPART(W, {_TS.format('2024-03-09 10:00')})", 7),
    (f"SELECT DATEPART(iso_week, {_DT.format('2024-01-01')})", 1),
    (f"SELECT DATEPART(isowk, {_DT.format('2023-01-01')})", 52),
    (f"SELECT DATEPART(ms, {_TS.format('2024-01-01 10:00:05.123456')})", 123),
    (f"SELECT DATEPART(mcs, {_TS.format('2024-01-01 10:00:05.123456')})", 123456),
    (f"SELECT DATEPART(ns, {_TS.format('2024-01-01 10:00:05.123456')})", 123456000),
    # DATENAME: the month and weekday by their English names, the rest as
    # the text of the number.
    (f"SELECT DATENAME(month, {_DT.format('2024-03-03')})", "March"),
    (f"SELECT DATENAME(dw, {_DT.format('2024-03-03')})", "Sunday"),
    (f"SELECT DATENAME(dy, {_DT.format('2024-03-01')})", "61"),
    (f"SELECT DATENAME(yyyy, {_DT.format('2024-03-01')})", "2024"),
    (f"SELECT DATENAME(ms, {_TS.format('2024-01-01 10:00:05.123456')})", "123"),
    # DATETRUNC: T-SQL's week starts on Sunday (DATEFIRST 7), its ISO week on
    # Monday; the day of the year truncates to the day; a DATE stays one.
    (f"SELECT DATETRUNC(wk, {_TS.format('2024-03-06 10:30')})", datetime.datetime(2024, 3, 3)),
    (f"SELECT DATETRUNC(week, {_TS.format('2024-03-03 10:30')})", datetime.datetime(2024, 3, 3)),
    (f"SELECT DATETRUNC(iso_week, {_TS.format('2024-03-03 10:30')})", datetime.datetime(2024, 2, 26)),
    (f"SELECT DATETRUNC(dy, {_TS.format('2024-03-06 10:30')})", datetime.datetime(2024, 3, 6)),
    (f"SELECT DATETRUNC(q, {_TS.format('2024-05-20 10:30')})", datetime.datetime(2024, 4, 1)),
    (f"SELECT DATETRUNC(month, {_DT.format('2024-03-06')})", datetime.date(2024, 3, 1)),
    # DATE_BUCKET counts from 1900-01-01: 2024-03-04 is 45353 days on (124
    # years with 30 leap days, then 31 + 29 + 3), week 6479, odd, so its
    # two-week bucket starts a week before; 2024-03 is month 1490, 2024-03-06
    # day 45355 (3 * 15118 + 1) and its 10:30 hour 1088530 (7 * 155504 + 2).
    (f"SELECT DATE_BUCKET(week, 1, {_TS.format('2024-03-06 10:30')})", datetime.datetime(2024, 3, 4)),
    (f"SELECT DATE_BUCKET(wk, 2, {_TS.format('2024-03-06 10:30')})", datetime.datetime(2024, 2, 26)),
    (f"SELECT DATE_BUCKET(m, 4, {_DT.format('2024-03-15')})", datetime.date(2024, 1, 1)),
    (f"SELECT DATE_BUCKET(q, 1, {_DT.format('2024-05-20')})", datetime.date(2024, 4, 1)),
    (f"SELECT DATE_BUCKET(dd, 3, {_TS.format('2024-03-06 10:30')})", datetime.datetime(2024, 3, 5)),
    (f"SELECT DATE_BUCKET(hh, 7, {_TS.format('2024-03-06 10:30')})", datetime.datetime(2024, 3, 6, 8, 0)),
    (f"SELECT DATE_BUCKET(dd, 3, {_TS.format('2024-03-06 10:30')}, {_TS.format('2024-03-01')})",
     datetime.datetime(2024, 3, 4)),
    # EOMONTH adds the months, then takes the month's last day.
    (f"SELECT EOMONTH({_DT.format('2024-01-31')}, 1)", datetime.date(2024, 2, 29)),
    (f"SELECT EOMONTH({_DT.format('2024-03-31')}, -1)", datetime.date(2024, 2, 29)),
    (f"SELECT EOMONTH({_TS.format('2023-11-15 10:00')}, 3)", datetime.date(2024, 2, 29)),
]

# T-SQL reads a string in these calls as a DATETIME. 2024-03-03 is a
# Sunday, 2024-03-06 the Wednesday after it; from Saturday 2024-03-02 to
# 2024-03-10 two Sundays (the 3rd and 10th) and eight days are crossed.
TSQL_UNIT_CASES += [
    ("SELECT DATEPART(dw, '2024-03-03')", 1),
    ("SELECT DATEPART(dy, '2024-03-01 10:00')", 61),
    ("SELECT DATENAME(month, '2024-03-03')", "March"),
    ("SELECT DATENAME(dw, '2024-03-09')", "Saturday"),
    ("SELECT DATENAME(dd, '2024-03-09')", "9"),
    ("SELECT DATETRUNC(week, '2024-03-06')", datetime.datetime(2024, 3, 3)),
    ("SELECT DATETRUNC(month, '2024-03-06 10:30')", datetime.datetime(2024, 3, 1)),
    ("SELECT EOMONTH('2024-01-31', 1)", datetime.date(2024, 2, 29)),
    ("SELECT EOMONTH('2024-02-10')", datetime.date(2024, 2, 29)),
    ("SELECT DATEDIFF(week, '2024-03-02', '2024-03-10')", 2),
    ("SELECT DATEDIFF(day, '2024-03-02', '2024-03-10')", 8),
    ("SELECT DATEDIFF_BIG(hh, '2024-03-02 23:00', '2024-03-03 01:00')", 2),
]


@pytest.mark.parametrize("sql,value", TSQL_UNIT_CASES)
def test_tsql_date_units_give_the_tsql_value_in_duckdb(sql, value):
    import duckdb  # installed by the setup: this test must run, not skip
    written = written_for(sql, "tsql", "duckdb")
    assert duckdb.connect().sql(written).fetchall() == [(value,)], written


# Calls nested in the argument a rewrite would write more than once: the
# output must grow with the depth, not double at each level.
NESTED_CALL_CASES = [
    # (read, opening of one level, closing of one level, innermost)
    ("oracle", "ADD_MONTHS(", ", 1)", "d"),
    ("snowflake", "ADD_MONTHS(", ", 1)", "CAST(d AS DATE)"),
    ("hive", "ADD_MONTHS(", ", 1)", "d"),
    ("snowflake", "DIV0(a, ", ")", "b"),
    ("bigquery", "SAFE_DIVIDE(a, ", ")", "b"),
    ("bigquery", "REGEXP_EXTRACT(", ", 'a(b)')", "s"),
    ("snowflake", "REGEXP_SUBSTR(", ", 'a')", "s"),
]


@pytest.mark.parametrize("read,opening,closing,innermost", NESTED_CALL_CASES)
def test_nested_rewrites_stay_linear_in_size(read, opening, closing, innermost):
    def written(depth):
        sql = "SELECT " + opening * depth + innermost + closing * depth + " FROM t"
        return written_for(sql, read, "duckdb")
    shallow, deep = written(15), written(30)
    # Twice the depth: about twice the text (the SELECT ... FROM t around it
    # makes it a little less); a repeated argument would make it 2^15 times.
    assert len(deep) <= 3 * len(shallow), deep[:300]


# BigQuery formats and parses a TIMESTAMP at UTC's time of day, whatever the
# session's zone is.
UTC_CALL_CASES = [
    ("SELECT FORMAT_TIMESTAMP('%F %H:%M', TIMESTAMP '2024-01-01 23:30:00+00')", "2024-01-01 23:30"),
    ("SELECT FORMAT_TIMESTAMP('%H:%M', TIMESTAMP '2024-06-01 12:00:00+02')", "10:00"),
    ("SELECT PARSE_TIMESTAMP('%F %T', '2024-01-01 10:00:00') = TIMESTAMP '2024-01-01 10:00:00+00'", True),
]


@pytest.mark.parametrize("sql,value", UTC_CALL_CASES)
def test_transpiled_bigquery_timestamps_are_utc_in_duckdb(sql, value):
    import duckdb
    written = written_for(sql, "bigquery", "duckdb")
    con = duckdb.connect()
    con.sql("SET TimeZone = 'America/New_York'")
    assert con.sql(written).fetchall() == [(value,)], written


def test_transpiled_mysql_hourly_page_views_run_in_duckdb():
    # Page views per hour as text, the MySQL form of a ClickBench query.
    import duckdb
    sql = ("SELECT DATE_FORMAT(EventTime, '%Y-%m-%d %H:00:00') AS M, COUNT(*) AS PageViews FROM hits "
           "GROUP BY DATE_FORMAT(EventTime, '%Y-%m-%d %H:00:00') ORDER BY DATE_FORMAT(EventTime, '%Y-%m-%d %H:00:00')")
    written = written_for(sql, "mysql", "duckdb")
    con = duckdb.connect()
    con.sql("CREATE TABLE hits (EventTime TIMESTAMP)")
    con.sql("INSERT INTO hits VALUES ('2013-07-14 05:06:07'), ('2013-07-14 05:59:59'), ('2013-07-14 06:00:00')")
    assert con.sql(written).fetchall() == [("2013-07-14 05:00:00", 2), ("2013-07-14 06:00:00", 1)]


# Usage errors exit with 2 (as `--help` says): an unknown dialect is named,
# with the names accepted instead, whichever command and option it came with.
UNKNOWN_DIALECT_CASES = [
    ("tokens", ["--dialect", "nosuch"]),
    ("parse", ["--dialect", "nosuch"]),
    ("parse", ["--dialect=nosuch", "--stats"]),
    ("transpile", ["--read", "nosuch"]),
    ("transpile", ["--write", "nosuch"]),
    ("qualify", ["--dialect", "nosuch"]),
    ("annotate", ["--dialect", "nosuch"]),
    ("validate", ["--dialect", "nosuch"]),
    ("analyze", ["--dialect", "nosuch"]),
]


@pytest.mark.parametrize("command,args", UNKNOWN_DIALECT_CASES)
def test_an_unknown_dialect_is_a_usage_error_that_lists_the_names(command, args):
    out = run_command(command, "SELECT 1", *args)
    assert out.returncode == 2, out.stderr.decode()
    assert out.stdout == b""
    message = out.stderr.decode()
    assert message.startswith("unknown dialect 'nosuch'; the accepted names"), message
    assert message.count("\n") == 1 and "Parse error" not in message


def test_the_names_an_unknown_dialect_lists_are_the_accepted_ones():
    message = run_tool("SELECT 1", "--dialect", "nosuch").stderr.decode()
    listed = message.split(": ", 1)[1].strip()
    # "name (alias, alias)" items: every name and alias is accepted, in any case.
    names = re.findall(r"[\w-]+", listed)
    assert {"generic", "postgresql", "postgres", "tsql", "mssql", "sqlserver", "arrow-datafusion"} <= set(names)
    assert len(names) == len(set(names))
    for name in names:
        assert run_tool("SELECT 1", "--dialect", name.upper(), "--stats").returncode == 0, name
    assert "postgresql (postgres)" in listed and "tsql (mssql, sqlserver)" in listed


# `varilex validate` fails the run when any statement is invalid, as a linter
# does, and writes every result all the same.
VALIDATE_STATUS_CASES = [
    # (sql, results, exit status)
    ("SELECT a FROM t", [True], 0),
    ("SELECT zz FROM t", [False], 1),
    ("SELECT a FROM t; SELECT zz FROM t; SELECT a FROM t", [True, False, True], 1),
    ("SELECT a FROM t; SELECT a FROM t", [True, True], 0),
    ("SELECT (", [False], 1),
]


@pytest.mark.parametrize("sql,valid,status", VALIDATE_STATUS_CASES)
def test_validate_exits_with_1_when_a_statement_is_invalid(tmp_path, sql, valid, status):
    schema = tmp_path / "schema.json"
    schema.write_text(json.dumps({"tables": [{"name": "t", "columns": [{"name": "a", "type": "INT"}]}]}))
    out = run_command("validate", sql, "--dialect", "postgres", "--schema", str(schema))
    assert out.returncode == status, out.stderr.decode()
    assert [r["valid"] for r in json.loads(out.stdout)] == valid


# A positioned error is followed by the line it points into and a caret
# under each character of the token it names: tabs are kept so that the
# caret lines up, a character of several bytes takes one column (the error's
# offsets count characters, on its line and on the lines before), and a long
# line is cut to the part around the position.
LONG = "SELECT " + ", ".join(f"c{i}" for i in range(40)) + " FROM t"
CARET_CASES = [
    # (sql, the line shown, the caret line under it)
    ("SELECT a FROM t WHERE", "SELECT a FROM t WHERE", " " * 16 + "^^^^^"),
    ("SELECT 1;\nSELECT (\n", "SELECT (", " " * 7 + "^"),
    ("SELECT 1;\r\nSELECT (\r\n", "SELECT (", " " * 7 + "^"),
    ("SELECT\ta\tFROM t WHERE", "SELECT\ta\tFROM t WHERE", "      \t \t" + " " * 7 + "^^^^^"),
    ("SELECT 'é' AS x FROM t WHERE", "SELECT 'é' AS x FROM t WHERE", " " * 23 + "^^^^^"),
    ("SELECT 'é€';\nSELECT (", "SELECT (", " " * 7 + "^"),
    (LONG + " WHERE", "..." + (LONG + " WHERE")[len(LONG) + 1 - 60:], " " * 63 + "^^^^^"),
]


@pytest.mark.parametrize("sql,line,caret", CARET_CASES)
def test_a_parse_error_shows_its_line_with_a_caret(sql, line, caret):
    out = run_tool(sql, "--dialect", "postgres")
    assert out.returncode == 1
    first, shown, marks, rest = out.stderr.decode().split("\n")
    assert first.startswith("Parse error at line ")
    assert (shown, marks, rest) == ("  " + line, "  " + caret, "")


@pytest.mark.parametrize("command,args", [
    ("parse", ["--stats"]), ("transpile", ["--write", "duckdb"]), ("qualify", []), ("annotate", []), ("analyze", []),
])
def test_every_command_shows_where_a_parse_error_is(command, args):
    out = run_command(command, "SELECT 1;\nSELECT a FROM t WHERE\n", "--dialect" if command != "transpile" else "--read",
                      "postgres", *args)
    assert out.returncode == 1
    assert out.stderr.decode().split("\n")[1:] == ["  SELECT a FROM t WHERE", "  " + " " * 16 + "^^^^^", ""]
