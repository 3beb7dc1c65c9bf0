"""Validation of the TPC-H and TPC-DS queries against their schemas through
the module, beside DuckDB preparing the same queries against the same schema
created in memory: `make bench` runs it (DuckDB, the peer, comes with the
project's environment).

Ours is validate_sql_with_schema_json, one request a query carrying its
schema (as a user's request does: the schema is read with every request),
with semantic checks and reference checks, the answer decoded in Python. The
peer is DuckDB's PREPARE (and DEALLOCATE) of each query in-process; its
parse alone (extract_statements) is timed too, and the binding alone is
PREPARE less that parse, round by round. Only the queries DuckDB prepares
are timed, on both sides, and every one of them must be found valid by
ours. Rounds are interleaved and pinned to one CPU (bench/peer_rounds.py);
each figure is the ratio of the median rates with the range of the
per-round ratios.
"""
import json
import pathlib
import statistics
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))
sys.path.insert(0, str(ROOT / "bench"))

import peer_rounds  # noqa: E402
import vantrel._native as native  # noqa: E402

CORPUS = ROOT / "tests" / "corpus"
DATA = ROOT / "sql" / "validation" / "tests" / "data"
SETS = [("tpch-spark", "tpch_schema.json"), ("tpcds-spark", "tpcds_schema.json")]
OPTIONS = {"semantic": True, "check_references": True}


def create_schema(con, schema):
    for table in schema["tables"]:
        columns = ", ".join(f'"{c["name"]}" {c["type"]}' for c in table["columns"])
        con.execute(f'CREATE TABLE "{table["name"]}" ({columns})')


def accepted_queries(con, folder):
    out = []
    for path in sorted((CORPUS / folder).glob("*.sql")):
        text = path.read_text().strip().rstrip(";")
        try:
            con.execute(f"PREPARE peer_q AS {text}")
            con.execute("DEALLOCATE peer_q")
            out.append(text)
        except Exception:  # noqa: BLE001 - a query DuckDB does not take is left out of both sides
            pass
    return out


def main():
    try:
        import duckdb
    except ImportError:
        print("validation_peer_bench: DuckDB is not installed (`make setup` installs it); skipped")
        return 0
    cpu = peer_rounds.pin()
    for folder, schema_file in SETS:
        before = peer_rounds.load()
        schema = json.loads((DATA / schema_file).read_text())
        con = duckdb.connect(":memory:")
        create_schema(con, schema)
        queries = accepted_queries(con, folder)
        total = len(list((CORPUS / folder).glob("*.sql")))
        if not queries:
            print(f"{folder}: DuckDB prepares none of the {total} queries")
            continue
        requests = [json.dumps({"sql": q, "dialect": "spark", "schema": schema, "options": OPTIONS}) for q in queries]

        def ours():
            return [json.loads(native.validate_sql_with_schema_json(r)) for r in requests]

        def prepare():
            for text in queries:
                con.execute(f"PREPARE peer_q AS {text}")
                con.execute("DEALLOCATE peer_q")

        def parse():
            return [con.extract_statements(text) for text in queries]

        invalid = sum(not a["valid"] for a in ours())
        if any(len(s) != 1 for s in parse()):
            raise RuntimeError("DuckDB did not read one statement a query")
        rates = peer_rounds.interleaved({"ours": ours, "prepare": prepare, "parse": parse}, len(queries))
        binding = [1 / (1 / p - 1 / q) for p, q in zip(rates["prepare"], rates["parse"])]
        print(peer_rounds.header(f"{folder}: {len(queries)} of {total} queries (those DuckDB prepares)", cpu,
                                 before))
        if invalid:
            print(f"  ours found {invalid} of them invalid (DuckDB prepares them all)")
        med = {k: statistics.median(v) for k, v in rates.items()}
        print(f"  validate_sql_with_schema_json, decoded  {med['ours']:9.0f} statements/s")
        print(f"  DuckDB PREPARE                          {med['prepare']:9.0f} statements/s   ours "
              f"{peer_rounds.ratio_text(rates['ours'], rates['prepare'])} its rate")
        print(f"  DuckDB binding alone (PREPARE - parse)  {statistics.median(binding):9.0f} statements/s   ours "
              f"{peer_rounds.ratio_text(rates['ours'], binding)} its rate")
    return 0


if __name__ == "__main__":
    sys.exit(main())
