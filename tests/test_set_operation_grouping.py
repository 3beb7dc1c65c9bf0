"""How set operations group, run in the engines themselves: SQLite groups
UNION, INTERSECT and EXCEPT from left to right, every operator alike, and
reads no parentheses around an operand; PostgreSQL and DuckDB bind INTERSECT
tighter than UNION and EXCEPT. A query written from one for the other must
give the rows it gave where it was read. DuckDB runs the PostgreSQL meaning.
Oracle groups from left to right like SQLite but reads parenthesised
operands, and BigQuery refuses different operators side by side without
parentheses; neither runs here, so their text is read back and run in
DuckDB, and Oracle's own chains carry the rows their grouping gives."""
import json
import os
import pathlib
import re
import sqlite3
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD
TOOL = BUILD / "bin" / "varilex"

# t holds 1, 2, 3 and 4.
ROWS_OF_T = [1, 2, 3, 4]


def transpile(sql, read, write):
    if not TOOL.exists():
        pytest.fail(f"the developer tool is not built: no {TOOL}", pytrace=False)
    out = subprocess.run([str(TOOL), "transpile", "--read", read, "--write", write], input=sql.encode(),
                         capture_output=True, timeout=60)
    assert out.returncode == 0, out.stderr.decode()
    [written] = json.loads(out.stdout)
    return written


def in_sqlite(sql):
    con = sqlite3.connect(":memory:")
    con.execute("CREATE TABLE t (x INTEGER)")
    con.executemany("INSERT INTO t VALUES (?)", [(x,) for x in ROWS_OF_T])
    return [row[0] for row in con.execute(sql).fetchall()]


def in_duckdb(sql):
    import duckdb  # installed by the setup: this test must run, not skip
    con = duckdb.connect()
    con.execute("CREATE TABLE t (x INTEGER)")
    con.execute("INSERT INTO t VALUES " + ", ".join(f"({x})" for x in ROWS_OF_T))
    return [row[0] for row in con.sql(sql).fetchall()]


def same_rows(got, expected, ordered):
    return got == expected if ordered else sorted(got) == sorted(expected)


# (PostgreSQL query, its rows, whether their order is part of the meaning).
POSTGRES_CASES = [
    # UNION(5, INTERSECT(6, 6)): read flat, SQLite would give {6}.
    ("SELECT 5 UNION SELECT 6 INTERSECT SELECT 6", [5, 6], False),
    # 5 EXCEPT (5 INTERSECT 6): flat, SQLite gives nothing.
    ("SELECT 5 EXCEPT SELECT 5 INTERSECT SELECT 6", [5], False),
    # (t INTERSECT x > 1) UNION (7 INTERSECT 3): flat, SQLite gives {3}.
    ("SELECT x FROM t INTERSECT SELECT x FROM t WHERE x > 1 UNION SELECT 7 INTERSECT SELECT 3", [2, 3, 4], False),
    ("SELECT x FROM t EXCEPT (SELECT 2 UNION SELECT 3)", [1, 4], False),
    # The distinct union of 1 and (1 UNION ALL 1): one row; flat, two.
    ("SELECT 1 UNION (SELECT 1 UNION ALL SELECT 1)", [1], False),
    ("(SELECT 1 UNION SELECT 2) INTERSECT SELECT 2", [2], False),
    ("(SELECT 1) UNION ALL (SELECT 1)", [1, 1], False),
    # An operand's own ORDER BY and LIMIT pick its rows; the whole's order
    # and limit apply to all of them.
    ("SELECT x FROM t UNION ALL (SELECT x FROM t ORDER BY x DESC LIMIT 1)", [1, 2, 3, 4, 4], False),
    ("(SELECT x FROM t ORDER BY x DESC LIMIT 2) UNION SELECT 9 ORDER BY 1 LIMIT 2", [3, 4], True),
    ("SELECT 5 UNION SELECT 6 INTERSECT SELECT 6 ORDER BY 1 LIMIT 1", [5], True),
    ("(SELECT x FROM t UNION SELECT 8 ORDER BY 1 DESC LIMIT 2) EXCEPT SELECT 8", [4], False),
]


@pytest.mark.parametrize("sql,rows,ordered", POSTGRES_CASES)
def test_postgres_grouping_written_for_sqlite_gives_the_same_rows(sql, rows, ordered):
    assert same_rows(in_duckdb(sql), rows, ordered)
    written = transpile(sql, "postgres", "sqlite")
    assert same_rows(in_sqlite(written), rows, ordered), written


# (SQLite query, its rows, whether their order is part of the meaning).
SQLITE_CASES = [
    # (1 UNION 2) INTERSECT 2.
    ("SELECT 1 UNION SELECT 2 INTERSECT SELECT 2", [2], False),
    # ((t EXCEPT 2) UNION 2) INTERSECT 3.
    ("SELECT x FROM t EXCEPT SELECT 2 UNION SELECT 2 INTERSECT SELECT 3", [3], False),
    # ((4 UNION ALL 4) INTERSECT 4) UNION ALL 5: one 4, where binding
    # INTERSECT first would keep both.
    ("SELECT 4 UNION ALL SELECT 4 INTERSECT SELECT 4 UNION ALL SELECT 5", [4, 5], False),
    ("SELECT x FROM t INTERSECT SELECT 3 UNION SELECT 9 ORDER BY 1", [3, 9], True),
    ("SELECT x FROM t UNION SELECT 9 INTERSECT SELECT x FROM t WHERE x > 3 ORDER BY 1 LIMIT 1", [4], True),
]


@pytest.mark.parametrize("sql,rows,ordered", SQLITE_CASES)
@pytest.mark.parametrize("target", ["postgres", "duckdb", "sqlite"])
def test_sqlite_grouping_written_elsewhere_gives_the_same_rows(sql, rows, ordered, target):
    assert same_rows(in_sqlite(sql), rows, ordered)
    written = transpile(sql, "sqlite", target)
    run = in_sqlite if target == "sqlite" else in_duckdb
    assert same_rows(run(written), rows, ordered), written


@pytest.mark.parametrize("sql,rows,ordered", POSTGRES_CASES)
def test_postgres_grouping_written_for_oracle_reads_back_with_the_same_rows(sql, rows, ordered):
    oracle = transpile(sql, "postgres", "oracle")
    written = transpile(oracle, "oracle", "postgres")
    assert same_rows(in_duckdb(written), rows, ordered), (oracle, written)


# A set operator with its ALL or DISTINCT, or a parenthesis.
SET_OPERATOR_OR_PAREN = re.compile(r"\(|\)|\b(?:UNION|INTERSECT|EXCEPT) (?:ALL|DISTINCT)\b")


def operators_alike_per_parentheses(sql):
    """Whether every pair of parentheses (and the whole text) holds at most
    one kind of set operator directly, as BigQuery requires."""
    levels = [set()]
    for m in SET_OPERATOR_OR_PAREN.finditer(sql):
        word = m.group(0)
        if word == "(":
            levels.append(set())
        elif word == ")":
            levels.pop()
        else:
            levels[-1].add(word)
            if len(levels[-1]) > 1:
                return False
    return True


@pytest.mark.parametrize("sql,rows,ordered", POSTGRES_CASES)
def test_postgres_grouping_written_for_bigquery_mixes_no_operators_and_keeps_its_rows(sql, rows, ordered):
    bigquery = transpile(sql, "postgres", "bigquery")
    assert operators_alike_per_parentheses(bigquery), bigquery
    written = transpile(bigquery, "bigquery", "duckdb")
    assert same_rows(in_duckdb(written), rows, ordered), (bigquery, written)


def test_the_alike_operator_check_sees_a_mix():
    assert not operators_alike_per_parentheses("SELECT 1 UNION ALL SELECT 2 UNION DISTINCT SELECT 3")
    assert operators_alike_per_parentheses("(SELECT 1 UNION ALL SELECT 2) UNION DISTINCT SELECT 3")


# (Oracle query, its rows, whether their order is part of the meaning): every
# operator alike, from left to right.
ORACLE_CASES = [
    # (1 UNION 2) INTERSECT 2; binding INTERSECT first gives {1, 2}.
    ("SELECT x FROM t WHERE x = 1 UNION SELECT x FROM t WHERE x = 2 INTERSECT SELECT x FROM t WHERE x = 2",
     [2], False),
    # ((t MINUS 2) UNION 2) INTERSECT 3; the other way {1, 3, 4}.
    ("SELECT x FROM t MINUS SELECT x FROM t WHERE x = 2 UNION SELECT x FROM t WHERE x = 2 "
     "INTERSECT SELECT x FROM t WHERE x = 3", [3], False),
    # ((1, 2 UNION ALL 1, 2) INTERSECT t) UNION ALL 4: the INTERSECT drops
    # the duplicates; the other way they stay.
    ("SELECT x FROM t WHERE x < 3 UNION ALL SELECT x FROM t WHERE x < 3 INTERSECT SELECT x FROM t "
     "UNION ALL SELECT x FROM t WHERE x = 4", [1, 2, 4], False),
    # (t UNION 9) INTERSECT x > 2, ordered as a whole; the other way t.
    ("SELECT x FROM t UNION SELECT 9 FROM t INTERSECT SELECT x FROM t WHERE x > 2 ORDER BY 1", [3, 4], True),
    # An operand in parentheses: 1 UNION (2 INTERSECT 3).
    ("SELECT x FROM t WHERE x = 1 UNION (SELECT x FROM t WHERE x = 2 INTERSECT SELECT x FROM t WHERE x = 3)",
     [1], False),
]


@pytest.mark.parametrize("sql,rows,ordered", ORACLE_CASES)
@pytest.mark.parametrize("target", ["postgres", "duckdb", "sqlite"])
def test_oracle_grouping_written_elsewhere_gives_its_rows(sql, rows, ordered, target):
    written = transpile(sql, "oracle", target)
    run = in_sqlite if target == "sqlite" else in_duckdb
    assert same_rows(run(written), rows, ordered), written
