"""What every format must keep, checked over whole sets of SQL texts.

For each text (a dialect, a name that says where it comes from, the SQL, and
optionally an engine that runs it):
- the format is applied (a refusal is counted, the SQL must then come back
  unchanged);
- the output reads back: formatting it again parses it, and gives the same
  text (idempotence);
- the text the parser keeps as written (script, trigger and routine bodies,
  statements no reader reads) is in the output byte for byte: every
  multi-word text of the original's syntax tree that stands in the original
  must stand in the output;
- where an engine runs the original, it runs the output with the same rows.

The sets: the queries of tests/engines/queries and tests/format/runnable.sql
(DuckDB and SQLite in-process, on tests/engines/dataset.py), the benchmark
corpora (TPC-DS and TPC-H run in DuckDB on empty-but-for-two-rows tables made
from the schemas of sql/validation/tests/data; ClickBench is not run), and
the statement corpus of sql/parser/statements_corpus.

`python3 -m tests.format.properties` (from the worktree root, after `make
build`) prints the counts per set and every failure with its SQL."""
import collections
import datetime
import json
import pathlib
import re
import subprocess

import vantrel._native as native
from tests.engines import engines as engines_mod
from tests.engines import meaning

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCHEMAS = ROOT / "sql/validation/tests/data"
WIDTHS = (None, 40)
Text = collections.namedtuple("Text", "set name dialect sql engine ordered")


def corpus_dir():
    """The benchmark corpora, kept in the repository."""
    d = ROOT / "tests/corpus"
    return d if d.is_dir() else None


def fmt(sql, dialect, width=None):
    req = {"version": 1, "sql": sql, "dialect": dialect}
    if width is not None:
        req["line_width"] = width
    return json.loads(native.format_sql_json(json.dumps(req)))


class TpcEngine(engines_mod.Engine):
    """DuckDB with the tables of one schema file, two rows each: keys 1 and
    2, so that joins on them meet."""

    def __init__(self, schema_file):
        import duckdb
        self._duckdb = duckdb
        self.name = "duckdb"
        self.con = duckdb.connect()
        for table in json.loads((SCHEMAS / schema_file).read_text())["tables"]:
            columns = table["columns"]
            self.con.execute(f"CREATE TABLE {table['name']} ("
                             + ", ".join(f"{c['name']} {c['type']}" for c in columns) + ")")
            for k in (1, 2):
                values = [self._value(c["type"], k) for c in columns]
                self.con.execute(f"INSERT INTO {table['name']} VALUES ({', '.join('?' for _ in values)})", values)

    @staticmethod
    def _value(sql_type, k):
        t = sql_type.upper()
        if t.startswith(("DECIMAL", "NUMERIC", "DOUBLE", "REAL", "FLOAT")):
            return k + 0.5
        if t.startswith("DATE"):
            return datetime.date(2000, 1, k)
        if t.startswith(("CHAR", "VARCHAR", "TEXT")):
            return f"v{k}"
        return k

    def run(self, sql):
        try:
            return self.con.execute(sql).fetchall()
        except self._duckdb.Error as e:
            raise engines_mod.EngineError(str(e).splitlines()[0]) from None

    def close(self):
        self.con.close()


def runnable_texts(engines):
    """The queries of tests/engines/queries and tests/format/runnable.sql, in
    each of their dialects that an open engine runs."""
    out = []
    for directory in (meaning.QUERIES_DIR, ROOT / "tests/format"):
        for q in meaning.load_queries(directory):
            for d in q.dialects:
                if d in engines:
                    out.append(Text(directory.name, f"[{q.name}] {q.file}:{q.line}", d, q.sql, engines[d], q.ordered))
    return out


def corpus_texts(tpc_engines):
    """Whole TPC files (Spark), run in DuckDB; the one-line ClickBench
    statements in the dialect their file is named after; the statement corpus
    scripts in the dialect their folder is named after."""
    out = []
    corpus = corpus_dir()
    if corpus is not None:
        for d, key in (("tpcds-spark", "tpcds"), ("tpch-spark", "tpch")):
            for p in sorted((corpus / d).glob("*.sql")):
                out.append(Text("corpus", f"{d}/{p.name}", "spark", p.read_text(encoding="utf-8"),
                                tpc_engines.get(key), False))
        for p in sorted((corpus / "clickbench").glob("*.sql")):
            for number, line in enumerate(p.read_text(encoding="utf-8").splitlines(), 1):
                if line.strip():
                    out.append(Text("corpus", f"clickbench/{p.name}:{number}", p.stem, line, None, False))
    for p in sorted((ROOT / "sql/parser/statements_corpus").glob("*/*.sql")):
        out.append(Text("statements", str(p.relative_to(ROOT)), p.parent.name, p.read_text(encoding="utf-8"),
                        None, False))
    return out


def tree_texts(sql, dialect):
    """The texts of the syntax trees that the parser can only have kept as
    written: those holding a line break, a tab, two blanks in a row or a
    comment (a reader that rebuilds a text from its tokens writes single
    blanks). None when the tool cannot parse the SQL."""
    done = subprocess.run([str(meaning.tool_path()), "parse", "--dialect", dialect], input=sql,
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        return None
    found = set()

    def walk(value):
        if isinstance(value, str):
            if re.search(r"\n|\t|  |--|/\*", value.strip()):
                found.add(value)
        elif isinstance(value, dict):
            for v in value.values():
                walk(v)
        elif isinstance(value, list):
            for v in value:
                walk(v)

    walk(json.loads(done.stdout))
    return found


Outcome = collections.namedtuple("Outcome", "failures refused idempotent kept compared")


def check(text, width, kept_texts=()):
    """One text at one width: the failures (empty when it keeps every
    property) and what was checked."""
    answer = fmt(text.sql, text.dialect, width)
    where = f"{text.name} ({text.dialect}, width {width})"
    if not answer["formatted"]:
        failures = []
        if answer["sql"] != text.sql or answer["changed"]:
            failures.append(f"{where}: refused but the SQL came back changed")
        if "__vantrel_format" in answer["reason"]:
            failures.append(f"{where}: the reason shows an internal name: {answer['reason']}\n  SQL: {text.sql}")
        return Outcome(failures, True, False, 0, False)
    out = answer["sql"]
    failures = []
    again = fmt(out, text.dialect, width)
    idempotent = again["formatted"] and again["sql"] == out
    if not again["formatted"]:
        failures.append(f"{where}: the output does not format again: {again['reason']}\n  SQL: {text.sql}\n"
                        f"  output: {out}")
    elif not idempotent:
        failures.append(f"{where}: not idempotent ({len(text.sql)} -> {len(out)} -> {len(again['sql'])} "
                        f"characters)\n  SQL: {text.sql}\n  output: {out}\n  again: {again['sql']}")
    kept = [k for k in sorted(kept_texts) if k in text.sql]
    for k in kept:
        if k not in out:
            failures.append(f"{where}: text kept as written changed: {k!r}\n  SQL: {text.sql}\n  output: {out}")
    compared = False
    if text.engine is not None:
        try:
            before = text.engine.run(text.sql)
        except engines_mod.EngineError:
            before = None  # the original does not run there: nothing to compare
        if before is not None:
            compared = True
            try:
                after = text.engine.run(out)
            except engines_mod.EngineError as e:
                failures.append(f"{where}: the output does not run: {e}\n  SQL: {text.sql}\n  output: {out}")
            else:
                if not engines_mod.same_rows(before, after, text.ordered):
                    failures.append(f"{where}: other rows\n  SQL: {text.sql}\n  output: {out}")
    return Outcome(failures, False, idempotent, len(kept), compared)


def run(texts, widths=WIDTHS, kept=False):
    """Counts (texts, formatted, refused, idempotent, kept-text checks, rows
    compared) and the failures over the texts at every width."""
    counts = collections.Counter()
    failures = []
    for text in texts:
        kept_texts = (tree_texts(text.sql, text.dialect) or set()) if kept else set()
        for width in widths:
            o = check(text, width, kept_texts)
            counts["texts"] += 1
            counts["refused" if o.refused else "formatted"] += 1
            counts["idempotent"] += o.idempotent
            counts["kept-text checks"] += o.kept
            counts["rows compared"] += o.compared
            failures += o.failures
    return counts, failures


def open_tpc_engines():
    try:
        return {"tpcds": TpcEngine("tpcds_schema.json"), "tpch": TpcEngine("tpch_schema.json")}
    except ImportError:
        return {}


def main():
    opened, missing = meaning.open_engines(("duckdb", "sqlite"))
    tpc = open_tpc_engines()
    try:
        for name, why in missing.items():
            print(f"{name}: not run ({why})")
        for label, texts, kept in (("runnable queries", runnable_texts(opened), False),
                                   ("corpora", [t for t in corpus_texts(tpc) if t.set == "corpus"], False),
                                   ("statement corpus", [t for t in corpus_texts(tpc) if t.set == "statements"], True)):
            counts, failures = run(texts, kept=kept)
            print(f"{label}: " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
            for f in failures:
                print("  " + f)
    finally:
        for engine in list(opened.values()) + list(tpc.values()):
            engine.close()


if __name__ == "__main__":
    main()
