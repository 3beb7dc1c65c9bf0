#!/usr/bin/env python3
"""Splits the benchmark corpus into one statement per seed file.

Each seed starts with the dialect byte the fuzzer reads (the index of the
DialectType), taken from the corpus file name (clickbench/<dialect>.sql) or
Spark for the TPC folders. The statement scripts (STATEMENTS_DIR/<dialect>/
*.sql, the parser's DDL and DML corpus) are few and all kept, each in the
dialect of its folder.

    make_seeds.py CORPUS_DIR OUT_DIR [MAX_SEEDS] [STATEMENTS_DIR]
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


def statements(path: pathlib.Path, dialect: int) -> list:
    text = path.read_text(encoding="utf-8", errors="replace")
    return [bytes([dialect]) + stmt.strip().encode() for stmt in text.split(";") if stmt.strip()]


def main() -> int:
    corpus, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    limit = int(sys.argv[3]) if len(sys.argv) > 3 else 400
    out.mkdir(parents=True, exist_ok=True)
    seeds = []
    for path in sorted(corpus.rglob("*.sql")):
        seeds.extend(statements(path, dialect_byte(path)))
    # Spread the picks over all files when there are more than `limit`.
    step = max(1, len(seeds) // limit)
    picked = seeds[::step][:limit]
    if len(sys.argv) > 4:
        for path in sorted(pathlib.Path(sys.argv[4]).glob("*/*.sql")):
            folder = path.parent.name.lower()
            if folder in DIALECTS:
                picked.extend(statements(path, DIALECTS.index(folder)))
    for i, seed in enumerate(picked):
        (out / f"seed-{i:04d}").write_bytes(seed)
    print(f"{len(picked)} seeds in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
