"""Every fix the linter offers keeps the query readable and, where the query
runs, its rows. Over the benchmark corpora, the lint rule cases, the runnable
queries of tests/lint/fix_queries.sql (in DuckDB and PostgreSQL) and those of
the engine meaning tests (tests/engines/queries, in DuckDB, SQLite and
PostgreSQL), all over the engine data set, each offered fix is applied alone
and all of them together; the result must parse, and a query that ran must
run again with the same rows. A failure names the rule and the SQL.

The fix of VNTRSQL001 (x = NULL to x IS NULL) changes the rows on purpose:
for it the fixed query must run, not give the same rows."""
import json
import pathlib

import pytest

import vantrel._native as native
from tests.engines import engines, meaning

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS_DIRS = [ROOT / "tests" / "corpus"]
QUERIES = ROOT / "tests" / "lint" / "fix_queries.sql"
ROWS_CHANGE_ON_PURPOSE = {"VNTRSQL001"}

# ClickBench keeps one query a line, one file per system.
CLICKBENCH_DIALECTS = {"bigquery": "bigquery", "clickhouse": "clickhouse", "datafusion": "datafusion",
                       "doris": "doris", "drill": "drill", "duckdb": "duckdb", "mysql": "mysql",
                       "redshift": "redshift", "snowflake": "snowflake", "spark": "spark", "sqlite": "sqlite",
                       "starrocks": "starrocks", "trino": "trino"}


def corpus_dir():
    for base in CORPUS_DIRS:
        if (base / "tpch-spark").is_dir():
            return base
    return None


def corpus_queries():
    base = corpus_dir()
    if base is None:
        return []
    out = []
    for folder in ("tpch-spark", "tpcds-spark"):
        for path in sorted((base / folder).glob("*.sql")):
            out.append((f"{folder}/{path.name}", "spark", path.read_text(encoding="utf-8")))
    for path in sorted((base / "clickbench").glob("*.sql")):
        dialect = CLICKBENCH_DIALECTS.get(path.stem)
        if dialect is None:
            continue
        for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if line.strip():
                out.append((f"clickbench/{path.name}:{n}", dialect, line))
    return out


def runnable_queries():
    blocks = QUERIES.read_text(encoding="utf-8").split("\n--\n")
    out = []
    for block in blocks:
        lines = [line for line in block.splitlines() if line.strip()]
        why = next(line[2:].strip() for line in lines if line.startswith("--"))
        sql = "\n".join(line for line in lines if not line.startswith("--"))
        out.append((why, "duckdb", sql))
    return out


def rule_case_queries():
    cases = [json.loads(line) for line in (ROOT / "tests/lint/rule_cases.jsonl").read_text(encoding="utf-8").splitlines()
             if line.strip()]
    return [(c["why"], c.get("dialect", ""), c["sql"]) for c in cases]


def meaning_queries(engine):
    """The engine meaning queries written for `engine`."""
    return [(q.name, engine, q.sql) for q in meaning.load_queries() if engine in q.dialects]


def lint(sql, dialect, rules):
    req = {"version": 1, "sql": sql, "dialect": dialect, "enabled_rules": rules}
    return json.loads(native.lint_sql_json(json.dumps(req)))["diagnostics"]


def apply(sql, fixes):
    for fix in sorted(fixes, key=lambda f: f["start"], reverse=True):
        sql = sql[:fix["start"]] + fix["replacement"] + sql[fix["end"]:]
    return sql


def offered(sql, dialect):
    try:
        found = lint(sql, dialect, ["VNTRSQL"])
    except ValueError:
        return []  # the linter refuses the text: nothing is offered
    return [(d["code"], d["fix"]) for d in found if "fix" in d]


def check_fixes(name, dialect, sql, engine):
    """The problems of the fixes offered for one query, as texts."""
    fixes = offered(sql, dialect)
    problems = []
    spans = sorted((f["start"], f["end"]) for _, f in fixes)
    for (a0, a1), (b0, b1) in zip(spans, spans[1:]):
        if b0 < a1 or b0 == a0:
            problems.append(f"{name}: fixes overlap at {a0}..{a1} and {b0}..{b1}\n{sql}")
    if not fixes:
        return problems
    before = None
    if engine is not None:
        try:
            before = engine.run(sql)
        except engines.EngineError:
            before = None  # the query does not run: its fixes only need to parse
    trials = [([code], [fix]) for code, fix in fixes]
    if len(fixes) > 1:
        trials.append(([code for code, _ in fixes], [fix for _, fix in fixes]))
    for codes, applied in trials:
        fixed = apply(sql, applied)
        label = f"{name}: {' + '.join(codes)}"
        try:
            lint(fixed, dialect, [])
        except ValueError as e:
            problems.append(f"{label} leaves SQL that does not parse ({e})\n{sql}\n->\n{fixed}")
            continue
        if before is None:
            continue
        try:
            after = engine.run(fixed)
        except engines.EngineError as e:
            problems.append(f"{label} leaves SQL that no longer runs ({e})\n{sql}\n->\n{fixed}")
            continue
        if not set(codes) & ROWS_CHANGE_ON_PURPOSE and not engines.same_rows(before, after, ordered=False):
            problems.append(f"{label} changes the rows\n{sql}\n->\n{fixed}\n{before}\n{after}")
    return problems


@pytest.fixture(scope="module")
def opened():
    """Engines by name, each opened when first asked for."""
    cache = {}

    def get(name):
        if name not in cache:
            try:
                cache[name] = engines.open_engine(name)
            except engines.Unavailable as e:
                cache[name] = e
        if isinstance(cache[name], engines.Unavailable):
            pytest.skip(str(cache[name]))
        return cache[name]

    yield get
    for engine in cache.values():
        if not isinstance(engine, engines.Unavailable):
            engine.close()


RUNNABLE = runnable_queries()


@pytest.mark.parametrize("engine_name", ["duckdb", "postgresql"])
@pytest.mark.parametrize("why,dialect,sql", RUNNABLE, ids=[q[0] for q in RUNNABLE])
def test_runnable_fix_keeps_rows(why, dialect, sql, engine_name, opened):
    dialect = "postgres" if engine_name == "postgresql" else dialect
    assert check_fixes(why, dialect, sql, opened(engine_name)) == []


def test_every_runnable_query_runs():
    # A query of the table that no longer runs would check nothing.
    try:
        engine = engines.open_engine("duckdb")
    except engines.Unavailable as e:
        pytest.skip(str(e))
    try:
        refused = []
        for why, _, sql in RUNNABLE:
            try:
                engine.run(sql)
            except engines.EngineError as e:
                refused.append((why, str(e)))
    finally:
        engine.close()
    # A join without a condition is refused by DuckDB; its fix is checked
    # by parsing only.
    assert [why for why, _ in refused] == ["a join without condition"]


@pytest.mark.parametrize("engine_name", ["duckdb", "sqlite", "postgresql"])
def test_meaning_query_fixes_keep_rows(engine_name, opened):
    engine = opened(engine_name)
    problems = []
    for name, dialect, sql in meaning_queries(engine_name):
        problems += check_fixes(name, dialect, sql, engine)
    assert problems == []


def test_rule_case_fixes_parse():
    problems = []
    for name, dialect, sql in rule_case_queries():
        problems += check_fixes(name, dialect, sql, None)
    assert problems == []


def test_corpus_fixes_parse():
    queries = corpus_queries()
    if not queries:
        pytest.fail("no benchmark corpus in tests/corpus", pytrace=False)
    problems = []
    for name, dialect, sql in queries:
        problems += check_fixes(name, dialect, sql, None)
    assert problems == []
