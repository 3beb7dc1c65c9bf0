"""BigQuery pipe queries (FROM t |> WHERE ... |> SELECT ...) written for
DuckDB as nested SELECTs give the rows of a plain query written by hand for
the same question. The stages run in the order written: a filter after a
LIMIT filters the limited rows, a filter after AGGREGATE filters groups, a
JOIN after a filter does not make the filter's names ambiguous."""
import json
import subprocess

import pytest

from tests.engines import engines as engines_mod
from tests.engines import meaning

# t: four groups' rows, no ties in c; u: labels for two of the groups.
FIXTURE = [
    "CREATE TABLE t (a VARCHAR, x INTEGER, c INTEGER)",
    "INSERT INTO t VALUES ('p', 1, 10), ('p', 2, 20), ('q', 3, 30), ('q', 0, 5), ('r', 5, 7), ('s', 2, 1)",
    "CREATE TABLE u (a VARCHAR, label VARCHAR, x INTEGER)",
    "INSERT INTO u VALUES ('p', 'pea', 100), ('q', 'queue', 200)",
]

# (pipe query, plain query, whether row order is part of the answer)
CASES = [
    ("FROM t |> WHERE x > 1 |> SELECT a, c |> AGGREGATE SUM(c) AS s GROUP BY a |> ORDER BY a |> LIMIT 2",
     "SELECT a, SUM(c) AS s FROM t WHERE x > 1 GROUP BY a ORDER BY a LIMIT 2", True),
    ("FROM t |> EXTEND c * 2 AS d |> WHERE d > 10 |> SELECT a, d",
     "SELECT a, c * 2 AS d FROM t WHERE c * 2 > 10", False),
    ("FROM t |> ORDER BY c |> LIMIT 3 |> WHERE a = 'q'",
     "SELECT * FROM t WHERE c IN (1, 5, 7) AND a = 'q'", False),
    ("FROM t |> AGGREGATE COUNT(*) AS n GROUP BY a |> WHERE n > 1",
     "SELECT a, COUNT(*) AS n FROM t GROUP BY a HAVING COUNT(*) > 1", False),
    ("FROM t |> AGGREGATE GROUP BY a", "SELECT DISTINCT a FROM t", False),
    ("FROM t |> AGGREGATE MAX(c) AS m", "SELECT MAX(c) AS m FROM t", False),
    ("FROM t |> SET c = c + 100 |> DROP x |> RENAME a AS grp",
     "SELECT a AS grp, c + 100 AS c FROM t", False),
    ("FROM t |> WHERE x > 1 |> JOIN u USING (a) |> SELECT a, c, label",
     "SELECT t.a, t.c, u.label FROM t JOIN u ON t.a = u.a WHERE t.x > 1", False),
    ("FROM t |> WHERE x > 0 |> LEFT JOIN u ON t.a = u.a |> SELECT t.c, u.label",
     "SELECT t.c, u.label FROM t LEFT JOIN u ON t.a = u.a WHERE t.x > 0", False),
    ("FROM t |> WHERE x < 5 |> RIGHT JOIN u ON t.a = u.a |> SELECT u.label, t.c",
     "SELECT u.label, f.c FROM (SELECT * FROM t WHERE x < 5) AS f RIGHT JOIN u ON f.a = u.a", False),
    ("FROM t |> SELECT a, c |> AS s |> WHERE s.c > 9 |> SELECT s.a",
     "SELECT a FROM t WHERE c > 9", False),
    ("FROM t |> ORDER BY c DESC |> LIMIT 2 OFFSET 1 |> SELECT c",
     "SELECT c FROM t ORDER BY c DESC LIMIT 2 OFFSET 1", True),
    ("FROM t |> AGGREGATE COUNT(*) AS n GROUP BY a |> SELECT DISTINCT n",
     "SELECT DISTINCT n FROM (SELECT COUNT(*) AS n FROM t GROUP BY a)", False),
    ("WITH big AS (SELECT * FROM t WHERE c >= 10) FROM big |> JOIN u USING (a) |> SELECT big.c, label",
     "SELECT t.c, u.label FROM t JOIN u ON t.a = u.a WHERE t.c >= 10", False),
    ("SELECT 1 AS v UNION ALL SELECT 2 |> WHERE v > 1", "SELECT 2 AS v", False),
    ("SELECT a, c FROM t WHERE x > 1 |> ORDER BY c |> LIMIT 1", "SELECT a, c FROM t WHERE x > 1 ORDER BY c LIMIT 1",
     True),
    # After the projection swaps the names, the key's c is the new c (old x).
    ("FROM t |> SELECT c AS x, x AS c |> ORDER BY c * -1 |> LIMIT 2",
     "SELECT c AS x, x AS c FROM t ORDER BY t.x DESC LIMIT 2", True),
    ("FROM t |> WHERE a = 'p' |> SELECT c |> UNION ALL (SELECT c FROM t WHERE a = 'q'), (SELECT 99)",
     "SELECT c FROM t WHERE a IN ('p', 'q') UNION ALL SELECT 99", False),
    ("FROM t |> SELECT a |> EXCEPT DISTINCT (SELECT 'p') |> ORDER BY a",
     "SELECT DISTINCT a FROM t WHERE a <> 'p' ORDER BY a", True),
    # The limit binds to the query before the operator, not to the union.
    ("FROM t |> ORDER BY c DESC |> LIMIT 1 |> UNION ALL (FROM t |> ORDER BY c |> LIMIT 1) |> SELECT c",
     "SELECT c FROM t WHERE c IN (30, 1)", False),
    ("FROM t |> AGGREGATE SUM(c) AS c GROUP BY a |> ORDER BY c + 0 DESC |> LIMIT 1",
     "SELECT a, SUM(c) AS c FROM t GROUP BY a ORDER BY SUM(c) DESC LIMIT 1", True),
]


def written(read, write, sql):
    done = subprocess.run([str(meaning.tool_path()), "transpile", "--read", read, "--write", write, "--strict"],
                          input=sql, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    (text,) = json.loads(done.stdout)
    return text


@pytest.fixture(scope="module")
def duckdb_engine():
    if not meaning.tool_path().exists():
        pytest.fail(f"the developer tool is not built: no {meaning.tool_path()}", pytrace=False)
    import duckdb

    con = duckdb.connect()
    for statement in FIXTURE:
        con.execute(statement)
    yield con
    con.close()


@pytest.mark.parametrize("pipe, plain, ordered", CASES, ids=[c[0] for c in CASES])
def test_pipe_query_gives_the_plain_querys_rows(duckdb_engine, pipe, plain, ordered):
    nested = written("bigquery", "duckdb", pipe)
    assert "|>" not in nested
    got = duckdb_engine.execute(nested).fetchall()
    want = duckdb_engine.execute(plain).fetchall()
    assert want, f"the plain query {plain!r} finds no rows: the case shows nothing"
    assert engines_mod.same_rows(want, got, ordered), f"{nested}\n{got} != {want}"


@pytest.mark.parametrize("pipe", [c[0] for c in CASES])
def test_pipe_query_reads_back_in_bigquery(pipe):
    once = written("bigquery", "bigquery", pipe)
    assert once.count("|>") == pipe.count("|>")
    assert written("bigquery", "bigquery", once) == once


@pytest.mark.parametrize("write, stage", [("postgres", "DROP x"), ("sqlite", "SET c = 1"), ("mysql", "RENAME a AS b"),
                                          ("clickhouse", "RENAME a AS b")])
def test_star_stage_without_a_plain_form_is_reported(write, stage):
    done = subprocess.run([str(meaning.tool_path()), "transpile", "--read", "bigquery", "--write", write, "--strict"],
                          input=f"FROM t |> {stage}", capture_output=True, text=True, timeout=60)
    assert done.returncode != 0
    assert f"the pipe operator {stage.split()[0]} is not supported by this dialect" in done.stderr
