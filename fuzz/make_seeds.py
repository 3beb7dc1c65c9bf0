#!/usr/bin/env python3
"""Writes the seeds of the parse fuzzer: statements of the benchmark corpus,
and generated shapes the corpus lacks (deep nesting of every bracket, call
and keyword-led form, chains, and odd bytes).

Each seed starts with the dialect byte the fuzzer reads (the index of the
DialectType), taken from the corpus file name (clickbench/<dialect>.sql) or
Spark for the TPC folders. The statement scripts (STATEMENTS_DIR/<dialect>/
*.sql, the parser's DDL and DML corpus) are few and all kept, each in the
dialect of its folder. Statement forms the corpus lacks (MERGE, DESCRIBE,
COMMENT ON, EXECUTE, MATCH_RECOGNIZE, PIVOT, index hints, ...) are written
out below. With --cases ROOT, the SQL of the test case files under ROOT
(*.cases: `DIALECT[>DIALECT] [OPTION...]: SQL ==> EXPECTED`) is added, MAX_SEEDS
of them spread over all files, each in the dialect of its line.

With --options (for the analysis fuzzer) each seed gets an options byte
after the dialect byte, varied over the seeds so that every schema, mode and
choice of written dialects is reached. With --service (for the service
fuzzer) each seed starts with an entry byte, spread over the entries of
fuzz/service_fuzzer.cpp, before the dialect and options bytes.

    make_seeds.py [--options|--service] [--cases ROOT] CORPUS_DIR OUT_DIR [MAX_SEEDS] [STATEMENTS_DIR]
"""
import pathlib
import re
import sys

# Index = DialectType value.
DIALECTS = [
    "generic", "postgres", "mysql", "bigquery", "snowflake", "duckdb", "sqlite", "hive", "spark",
    "trino", "presto", "redshift", "tsql", "oracle", "clickhouse", "databricks", "athena",
    "teradata", "doris", "starrocks", "materialize", "risingwave", "singlestore", "cockroachdb",
    "tidb", "druid", "solr", "tableau", "dune", "fabric", "drill", "dremio", "exasol", "datafusion",
]


# Names the case files use besides those of DIALECTS.
DIALECT_ALIASES = {"postgresql": "postgres"}


def dialect_byte(path: pathlib.Path) -> int:
    name = path.stem.lower()
    if name in DIALECTS:
        return DIALECTS.index(name)
    return DIALECTS.index("spark")


# Nesting forms: (opening, closing) around a leaf, repeated to a depth.
NESTED = [
    ("(", ")"), ("[", "]"), ("f(", ")"), ("IF[", "]"), ("IF -(", ")"), ("IF (", ")"),
    ("CASE WHEN 1 THEN ", " END"), ("CASE WHEN ", " THEN 1 END"), ("IF 1 THEN ", " END"),
    ("(SELECT ", ")"), ("EXISTS(SELECT ", ")"), ("CAST(", " AS INT)"), ("ARRAY[", "]"),
    ("{'a': ", "}"), ("1 IN (", ")"), ("ROW(", ")"), ("STRUCT(", ")"), ("x[", "]"),
    ("(x->", ")"), ("(", ")::INT"), ("1 BETWEEN (", ") AND 2"), ("NOT ", ""), ("- ", ""),
    ("IF - ", ""), ("IF NOT ", ""), ("x -> ", ""), ("1 ? ", " : 2"), ("f(", ") OVER (ORDER BY 1)"),
    ("IF OBJECT_ID(", ")"), ("COALESCE(", ", 1)"), ("TRY_CAST(", " AS INT)"), ("INTERVAL (", ") DAY"),
]
# Whole statements: (head, repeated part, tail).
STATEMENTS = [
    ("SELECT * FROM ", "(SELECT * FROM ", "t" ), ("", "(SELECT 1 UNION ", "SELECT 1"),
    ("SELECT * FROM ", "(a JOIN ", "b"), ("BEGIN ", "BEGIN ", "SELECT 1"), ("WITH ", "c AS (SELECT 1), ", "d AS (SELECT 1) SELECT 1"),
    ("SELECT ", "1 + ", "1"), ("SELECT ", "a AND ", "b"), ("SELECT ", "x::INT", ""), ("", "SELECT 1; ", ""),
    ("SELECT ", "IF a THEN b ELSE ", "c"), ("SELECT 'é', ", "a AS b, ", "1"),
]
ODD = [
    b"SELECT \x00", b"SELECT '\x00'", b"SELECT \xc3", b"SELECT '\xff\xfe'", b"SELECT \xe2\x80", b"SELECT \xc0\xaf",
    b"SELECT 'abc", b"SELECT \"abc", b"SELECT `abc", b"SELECT [abc", b"SELECT /* abc", b"SELECT /* /* */ x",
    "SELECT a\u2028b".encode(), "SELECT\u00a0a\u3000b".encode(), b"SELECT $$abc", b"SELECT $a$ x $a$",
    b"/*!50000 SELECT 1 */", b"SELECT /*T! 1 + */ 2", b"INSERT INTO t FORMAT CSV\n1,2\n\nSELECT 1",
    b"SELECT " + b"a" * 300, b"SELECT 1e999999, 0x, 1.e, .5f, 1_000", b";;;;;", b"SELECT 1,", b"SELECT\r\n1\r",
    b"SELECT if, if.x, if(1), if - 1, [if], IF", b"SELECT N'x', E'\\n', U&'\\0041', B'01', X'ff'", b"\xef\xbb\xbfSELECT 1",
]
# Inputs that once came back from the writer as SQL that reads differently
# or not at all, each in the dialect it was found in.
FINDINGS = [
    ("bigquery", b"SELECT E$~*AVING C"),
    ("doris", b"SELECT ~ * Sear"),
]
# Statement forms the corpus holds none of, each in a dialect that reads it.
FORMS = [
    ("postgres", "MERGE INTO t USING s ON t.id = s.id WHEN MATCHED AND s.d THEN DELETE "
                 "WHEN MATCHED THEN UPDATE SET v = s.v WHEN NOT MATCHED THEN INSERT (id, v) VALUES (s.id, s.v)"),
    ("snowflake", "MERGE INTO t AS x USING (SELECT * FROM s) AS y ON x.a = y.a WHEN NOT MATCHED THEN INSERT VALUES (y.a)"),
    ("tsql", "MERGE t WITH (HOLDLOCK) AS x USING s AS y ON x.a = y.a WHEN NOT MATCHED BY SOURCE THEN DELETE "
             "OUTPUT $action, inserted.a;"),
    ("bigquery", "MERGE ds.t T USING ds.s S ON T.a = S.a WHEN NOT MATCHED BY TARGET THEN INSERT ROW"),
    ("mysql", "DESCRIBE t"), ("duckdb", "DESCRIBE SELECT 1 AS a"), ("snowflake", "DESCRIBE TABLE db.s.t"),
    ("spark", "DESCRIBE EXTENDED t PARTITION (p = 1)"), ("mysql", "EXPLAIN FORMAT=JSON SELECT * FROM t"),
    ("postgres", "COMMENT ON TABLE t IS 'x'"), ("postgres", "COMMENT ON COLUMN s.t.c IS NULL"),
    ("snowflake", "COMMENT IF EXISTS ON FUNCTION f(INT) IS 'it''s'"),
    ("postgres", "EXECUTE q(1, 'a')"), ("tsql", "EXECUTE sp_executesql N'SELECT 1', N'@p INT', @p = 1"),
    ("tsql", "EXEC dbo.p @a = 1, @b = @c OUTPUT"), ("snowflake", "EXECUTE IMMEDIATE 'SELECT 1'"),
    ("oracle", "SELECT * FROM t MATCH_RECOGNIZE (PARTITION BY a ORDER BY b MEASURES FIRST(b) AS f, LAST(b) AS l "
               "ONE ROW PER MATCH AFTER MATCH SKIP PAST LAST ROW PATTERN (s d+ u*?) "
               "DEFINE d AS b < PREV(b), u AS b > PREV(b)) AS m"),
    ("snowflake", "SELECT * FROM t MATCH_RECOGNIZE (ORDER BY b ALL ROWS PER MATCH WITH UNMATCHED ROWS "
                  "PATTERN (^ a{2,} | b $) DEFINE a AS c > 0)"),
    ("snowflake", "SELECT * FROM t PIVOT (SUM(v) FOR k IN ('a', 'b')) AS p (x, y, z)"),
    ("snowflake", "SELECT * FROM t PIVOT (SUM(v) FOR k IN (ANY ORDER BY k) DEFAULT ON NULL (0))"),
    ("snowflake", "SELECT * FROM t UNPIVOT INCLUDE NULLS (v FOR k IN (a, b))"),
    ("tsql", "SELECT * FROM t PIVOT (MAX(v) FOR k IN ([a], [b])) AS p"),
    ("duckdb", "PIVOT t ON k USING SUM(v) GROUP BY g"), ("duckdb", "UNPIVOT t ON COLUMNS(* EXCLUDE (g)) INTO NAME k VALUE v"),
    ("bigquery", "SELECT * FROM t PIVOT (SUM(v) AS s, COUNT(*) c FOR k IN ('a' AS x, 'b'))"),
    ("oracle", "SELECT * FROM t PIVOT XML (SUM(v) FOR k IN (ANY))"),
    ("mysql", "SELECT * FROM t FORCE INDEX (i, PRIMARY) JOIN u USE INDEX FOR JOIN (j) IGNORE KEY FOR ORDER BY (k) "
              "ON t.a = u.a LOCK IN SHARE MODE"),
    ("mysql", "SELECT * FROM t USE INDEX () WHERE a = 1 FOR UPDATE SKIP LOCKED"),
    ("tsql", "SELECT * FROM t WITH (NOLOCK, INDEX(i)) INNER HASH JOIN u ON t.a = u.a OPTION (RECOMPILE)"),
    ("clickhouse", "SELECT * FROM t GLOBAL ANY LEFT JOIN u USING (a) PREWHERE b > 1"),
    ("databricks", "SELECT * FROM t VERSION AS OF 3 AS version"), ("snowflake", "SELECT * FROM t AT (OFFSET => -60)"),
]
SHAPE_DIALECTS = ["generic", "tsql", "clickhouse", "mysql", "bigquery", "snowflake", "postgres", "tidb", "oracle", "duckdb"]
MAX_LEN = 8000  # below the fuzzer's -max_len


def shape_seeds():
    """Deep and odd inputs, each for a few dialects; small enough for the
    fuzzer's length limit at the depths a guard allows and just beyond."""
    texts = []
    for open_, close in NESTED:
        for depth in (60, 300, 1100):
            depth = min(depth, (MAX_LEN - 8) // (len(open_) + len(close)))
            texts.append(("SELECT " + open_ * depth + "1" + close * depth).encode())
    for head, part, tail in STATEMENTS:
        for count in (50, 400):
            count = min(count, (MAX_LEN - len(head) - len(tail)) // len(part))
            texts.append((head + part * count + tail).encode())
    texts += ODD
    seeds = []
    for i, text in enumerate(texts):
        for d in SHAPE_DIALECTS[i % 3::3]:
            seeds.append(bytes([DIALECTS.index(d)]) + text)
    seeds += [bytes([DIALECTS.index(d)]) + text for d, text in FINDINGS]
    seeds += [bytes([DIALECTS.index(d)]) + text.encode() for d, text in FORMS]
    return seeds


def statements(path: pathlib.Path, dialect: int) -> list:
    text = path.read_text(encoding="utf-8", errors="replace")
    return [bytes([dialect]) + stmt.strip().encode() for stmt in text.split(";") if stmt.strip()]


CASE_LINE = re.compile(r"^([a-z0-9_]+)(?:>[a-z0-9_]+)?(?: [^:]*)?: (.*?) ==[>!] ")


def case_seeds(root: pathlib.Path, limit: int) -> list:
    """The SQL of the case files' lines, `limit` of them spread over all."""
    seeds = []
    for path in sorted(root.rglob("*.cases")):
        for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
            m = CASE_LINE.match(line)
            if not m:
                continue
            name = DIALECT_ALIASES.get(m.group(1), m.group(1))
            if name in DIALECTS:
                seeds.append(bytes([DIALECTS.index(name)]) + m.group(2).encode())
    step = max(1, len(seeds) // max(1, limit))
    return seeds[::step][:limit]


def service_entries() -> int:
    text = (pathlib.Path(__file__).resolve().parent / "service_fuzzer.cpp").read_text(encoding="utf-8")
    table = text[text.index("const Entry kEntries[] = {"):]
    count = len(re.findall(r'\{"(\w+)",', table[:table.index("};")]))
    if not count:
        raise SystemExit("no entries found in fuzz/service_fuzzer.cpp")
    return count


def with_service(seed: bytes, i: int, entries: int) -> bytes:
    # The entry, then the dialect and the options (fuzz/service_fuzzer.cpp).
    return bytes([i % entries]) + seed[:1] + bytes([(i // entries * 37) % 256]) + seed[1:]


def with_options(seed: bytes, i: int) -> bytes:
    # Bits 0-1 the schema, 2 the analysis mode, 3 strict validation, 4 the
    # type checks, 5-7 the written dialects (fuzz/analysis_fuzzer.cpp).
    options = (i % 4) | ((i // 4) % 4) << 2 | ((i * 7) % 16) << 4
    return seed[:1] + bytes([options]) + seed[1:]


def main() -> int:
    argv = list(sys.argv)
    options = "--options" in argv
    service = "--service" in argv
    argv = [a for a in argv if a not in ("--options", "--service")]
    cases = None
    if "--cases" in argv:
        at = argv.index("--cases")
        cases = pathlib.Path(argv[at + 1])
        del argv[at:at + 2]
    corpus, out = pathlib.Path(argv[1]), pathlib.Path(argv[2])
    limit = int(argv[3]) if len(argv) > 3 else 400
    out.mkdir(parents=True, exist_ok=True)
    seeds = []
    for path in sorted(corpus.rglob("*.sql")):
        seeds.extend(statements(path, dialect_byte(path)))
    # Spread the picks over all files when there are more than `limit`.
    step = max(1, len(seeds) // limit)
    picked = seeds[::step][:limit]
    shapes = shape_seeds()
    if len(argv) > 4:
        for path in sorted(pathlib.Path(argv[4]).glob("*/*.sql")):
            folder = path.parent.name.lower()
            if folder in DIALECTS:
                picked.extend(statements(path, DIALECTS.index(folder)))
    if cases:
        picked.extend(case_seeds(cases, limit))
    if options:
        picked = [with_options(seed, i) for i, seed in enumerate(picked)]
        shapes = [with_options(seed, i) for i, seed in enumerate(shapes)]
    elif service:
        entries = service_entries()
        picked = [with_service(seed, i, entries) for i, seed in enumerate(picked)]
        shapes = [with_service(seed, i, entries) for i, seed in enumerate(shapes)]
    for i, seed in enumerate(picked):
        (out / f"seed-{i:04d}").write_bytes(seed)
    for i, seed in enumerate(shapes):
        (out / f"shape-{i:04d}").write_bytes(seed)
    print(f"{len(picked)} corpus seeds and {len(shapes)} shapes in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
