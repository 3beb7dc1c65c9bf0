"""Query analysis of the TPC-H and TPC-DS queries through the module beside
the peer column-lineage library openlineage-sql (PyPI `openlineage-sql`,
installed by `make bench` only) in the same process: `make bench` runs it.

Both sides do what a user's program does: a Python string in, an answer
decoded into Python objects out. Ours are analyze_queries_json (all queries
of a set in one request on one worker, with the set's schema, the answer
decoded with json.loads) and analyze_column_references_json (one request a
query for the first schema column the query names, decoded); the peer is
openlineage_sql.parse, one call a query. The peer's refusals are counted and
printed (a refused query still cost it the attempt), and so are ours. Rounds
are interleaved and pinned (bench/peer_rounds.py); the figure is the ratio
of the median rates with the range of the per-round ratios.
"""
import json
import pathlib
import re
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


def first_column(sql, schema):
    """The first column of the schema (with its table) that the query names."""
    words = set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", sql.lower()))
    for table in schema["tables"]:
        for column in table["columns"]:
            if column["name"].lower() in words:
                return table["name"], column["name"]
    return schema["tables"][0]["name"], schema["tables"][0]["columns"][0]["name"]


def main():
    try:
        from openlineage_sql import parse
    except ImportError:
        print("analysis_peer_bench: openlineage-sql is not installed (`make bench` installs it); "
              "no peer to compare with, skipped")
        return 0
    cpu = peer_rounds.pin()
    for folder, schema_file in SETS:
        before = peer_rounds.load()
        queries = [p.read_text().strip().rstrip(";") for p in sorted((CORPUS / folder).glob("*.sql"))]
        schema = json.loads((DATA / schema_file).read_text())
        batch = json.dumps({"requests": [{"sql": q, "dialect": "spark", "schema": schema} for q in queries],
                            "workers": 1})
        references = []
        for q in queries:
            table, column = first_column(q, schema)
            references.append(json.dumps({"sql": q, "dialect": "spark", "schema": schema, "column": column,
                                          "target_tables": [table]}))

        def analyse():
            return json.loads(native.analyze_queries_json(batch))

        def column_references():
            return [json.loads(native.analyze_column_references_json(r)) for r in references]

        def peer():
            out = []
            for text in queries:
                try:
                    out.append(parse([text], dialect="sparksql"))
                except Exception:  # noqa: BLE001 - a query the peer refuses still cost it the attempt
                    out.append(None)
            return out

        answers = analyse()
        assert len(answers) == len(queries), "one analysis per query"
        ours_refused = sum("error" in a for a in answers)
        unparsed = sum(not r["parsed"] for r in column_references())
        peer_answers = peer()
        peer_refused = sum(a is None for a in peer_answers)
        # An answer without any table read is not lineage: the peer's output
        # is checked, not just its absence of an exception.
        peer_empty = sum(a is not None and not a.in_tables for a in peer_answers)
        answer_bytes = len(native.analyze_queries_json(batch).encode())

        rates = peer_rounds.interleaved({"analyse": analyse, "references": column_references, "peer": peer},
                                        len(queries))
        print(peer_rounds.header(f"{folder}: {len(queries)} queries", cpu, before))
        print(f"  ours refused {ours_refused} (analysis), {unparsed} (column references); openlineage-sql refused "
              f"{peer_refused}, found no table in {peer_empty} more")
        print(f"  analyze_queries_json answer {answer_bytes / len(queries) / 1024:.1f} KB a query")
        med = {k: statistics.median(v) for k, v in rates.items()}
        print(f"  openlineage-sql parse            {med['peer']:9.0f} queries/s")
        print(f"  analyze_queries_json, decoded    {med['analyse']:9.0f} queries/s   "
              f"{peer_rounds.ratio_text(rates['analyse'], rates['peer'])} the peer's rate")
        print(f"  analyze_column_references_json   {med['references']:9.0f} queries/s   "
              f"{peer_rounds.ratio_text(rates['references'], rates['peer'])} the peer's rate")
    return 0


if __name__ == "__main__":
    sys.exit(main())
