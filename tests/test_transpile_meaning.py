"""SQL written by varilex means what it read: every query of
tests/engines/queries/ is written for each target, run in real engines
(DuckDB and SQLite in-process, PostgreSQL on a private server when the
postgresql package is installed) and its rows compared with the original's
(tests/engines/meaning.py says how).

A check fails when the written SQL runs and gives other rows while varilex
said nothing (a silent meaning change), or when a query does not run in its
own dialect. Engine refusals of written SQL and writes varilex refused
itself are counted in the summary, not failed. tests/engines/known_changes.txt
lists changes still being mended; an entry that no longer changes must be
removed, so the list only shrinks."""
import collections

import pytest

from tests.engines import engines as engines_mod
from tests.engines import meaning

QUERIES = meaning.load_queries()
_STATE = {}


@pytest.fixture(scope="module")
def matrix():
    if not meaning.tool_path().exists():
        pytest.fail(f"the developer tool is not built: no {meaning.tool_path()}; run `make build` first",
                    pytrace=False)
    opened, missing = meaning.open_engines()
    try:
        for required in ("duckdb", "sqlite"):
            if required not in opened:
                pytest.fail(f"{required} must run here: {missing[required]}", pytrace=False)
        checks = meaning.run_matrix(QUERIES, opened)
    finally:
        for engine in opened.values():
            engine.close()
    by_query = collections.defaultdict(list)
    for c in checks:
        by_query[c.query].append(c)
    _STATE["summary"] = meaning.summary(checks)
    _STATE["missing"] = missing
    return by_query, missing


def test_postgresql_runs(matrix):
    _, missing = matrix
    if "postgresql" in missing:
        pytest.skip(f"PostgreSQL checks not run: {missing['postgresql']}")


KNOWN = meaning.load_known()


@pytest.mark.parametrize("query", QUERIES, ids=[q.name for q in QUERIES])
def test_meaning_kept(matrix, query):
    by_query, _ = matrix
    checks = by_query.get(query.name, [])
    assert checks, f"no check ran for [{query.name}] ({query.file}:{query.line})"
    failures = []
    for c in checks:
        if c.outcome == "source fails":
            failures.append(f"does not run in its own dialect {c.source} ({c.kind} {c.target}): {c.detail}")
        elif c.outcome == "changed" and c.key not in KNOWN:
            failures.append(f"meaning changed: {c.key}\n  {c.detail}")
        elif c.outcome != "changed" and c.key in KNOWN:
            failures.append(f"listed in known_changes.txt but {c.outcome} now: remove '{c.key}'")
    assert not failures, f"[{query.name}] ({query.file}:{query.line})\n" + "\n".join(failures)


def test_known_changes_name_checks():
    names = {q.name for q in QUERIES}
    stale = [k for k in KNOWN if k.split()[0] not in names]
    assert not stale, f"known_changes.txt names queries that do not exist: {stale}"


# The comparison itself: what counts as the same rows.
@pytest.mark.parametrize("expected, actual, ordered, across, same", [
    ([(3,)], [(3.5,)], False, False, False),            # integer vs true division
    ([(3,)], [(3.0,)], False, False, True),             # one number
    ([(True,)], [(1,)], False, False, False),           # a boolean is not a number in one engine
    ([(True,)], [(1,)], False, True, True),             # SQLite has no booleans
    ([(1,), (None,)], [(None,), (1,)], False, False, True),
    ([(1,), (None,)], [(None,), (1,)], True, False, False),  # NULL placement under ORDER BY
    ([("2024-01-01 00:00:00",)], [("2024-01-01T00:00:00",)], False, True, True),
    ([("a",)], [("A",)], False, True, False),
    ([(0.1 + 0.2,)], [(0.3,)], False, False, True),      # float noise below nine digits
    ([(1, "x"), (1, "x")], [(1, "x")], False, False, False),  # multiset, not set
])
def test_same_rows(expected, actual, ordered, across, same):
    assert engines_mod.same_rows(expected, actual, ordered, across) is same
