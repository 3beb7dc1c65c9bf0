#!/usr/bin/env python3
"""Writes the seeds of the parse fuzzer: statements of the benchmark corpus,
and generated shapes the corpus lacks (deep nesting of every bracket, call
and keyword-led form, chains, and odd bytes).

Each seed starts with the dialect byte the fuzzer reads (the index of the
DialectType), taken from the corpus file name (clickbench/<dialect>.sql) or
Spark for the TPC folders. The statement scripts (STATEMENTS_DIR/<dialect>/
*.sql, the parser's DDL and DML corpus) are few and all kept, each in the
dialect of its folder.

With --options (for the analysis fuzzer) each seed gets an options byte
after the dialect byte, varied over the seeds so that every schema, mode and
choice of written dialects is reached.

    make_seeds.py [--options] CORPUS_DIR OUT_DIR [MAX_SEEDS] [STATEMENTS_DIR]
"""
import pathlib
import sys

# Index = DialectType value.
DIALECTS = [
    "generic", "postgres", "mysql", "bigquery", "snowflake", "duckdb", "sqlite", "hive", "spark",
    "trino", "presto", "redshift", "tsql", "oracle", "clickhouse", "databricks", "athena",
    "teradata", "doris", "starrocks", "materialize", "risingwave", "singlestore", "cockroachdb",
    "tidb", "druid", "solr", "tableau", "dune", "fabric", "drill", "dremio", "exasol", "datafusion",
]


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
    return seeds


def statements(path: pathlib.Path, dialect: int) -> list:
    text = path.read_text(encoding="utf-8", errors="replace")
    return [bytes([dialect]) + stmt.strip().encode() for stmt in text.split(";") if stmt.strip()]


def with_options(seed: bytes, i: int) -> bytes:
    # Bits 0-1 the schema, 2 the analysis mode, 3 strict validation, 4-7 the
    # written dialects (fuzz/analysis_fuzzer.cpp).
    options = (i % 4) | ((i // 4) % 4) << 2 | ((i * 7) % 16) << 4
    return seed[:1] + bytes([options]) + seed[1:]


def main() -> int:
    argv = [a for a in sys.argv if a != "--options"]
    options = len(argv) != len(sys.argv)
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
    if options:
        picked = [with_options(seed, i) for i, seed in enumerate(picked)]
        shapes = [with_options(seed, i) for i, seed in enumerate(shapes)]
    for i, seed in enumerate(picked):
        (out / f"seed-{i:04d}").write_bytes(seed)
    for i, seed in enumerate(shapes):
        (out / f"shape-{i:04d}").write_bytes(seed)
    print(f"{len(picked)} corpus seeds and {len(shapes)} shapes in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
