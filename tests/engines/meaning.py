"""Whether SQL written by varilex means what it read, proven by running it.

The queries are data (tests/engines/queries/*.sql), each written once with
the dialects it is valid in:

    [name] duckdb postgresql ordered
    SELECT ...                       one statement, on one or more lines
    == duckdb                        optional: the same meaning written for an
    SELECT ...                       engine, for sources no engine here runs

`ordered` compares rows in order (the query must then order them fully);
otherwise as multisets. `!sqlite` (any engine dialect) leaves that engine
out of the `to` checks, for an engine difference no SQL text can bridge
(say why in a comment above the query). SQL lines may not hold `--` comments or strings
across lines: a query is written as one line for the tool.

varilex writes each query knowing the data set's tables and their column
types (`transpile --schema`), as a project with schemas has it.

For every query, source S (a dialect it is valid in) and target T, the
checks are (kinds):
- `same`: S written for S, run in S's engine: the rows of the original.
- `to`:   S written for T (an engine dialect), run in T's engine: the rows
          S's engine gives for the original (or the reference).
- `via`:  S written for T (any of TARGETS), read back as T and written for
          S, run in S's engine: the rows of the original.
Each check ends as one of OUTCOMES. Only `changed` is a silent meaning
change: varilex wrote SQL that runs and gives other rows without saying
it could not express the construct. `reported` means the writer refused
the construct (--strict), `not runnable` that the engine refused the SQL
written (a visible failure), `unreadable` that varilex could not read its
own output back."""
import atexit
import collections
import json
import os
import pathlib
import re
import subprocess
import tempfile

from tests.engines import dataset
from tests.engines import engines as engines_mod

ROOT = pathlib.Path(__file__).resolve().parents[2]
QUERIES_DIR = pathlib.Path(__file__).resolve().parent / "queries"
KNOWN_FILE = pathlib.Path(__file__).resolve().parent / "known_changes.txt"
ENGINE_DIALECTS = ("duckdb", "sqlite", "postgresql")
# The round-trip targets: the dialects users write most, each with a reader
# and a writer of its own.
TARGETS = ("postgresql", "mysql", "sqlite", "duckdb", "bigquery", "snowflake", "spark", "databricks", "trino",
           "tsql", "oracle", "clickhouse", "redshift")
OUTCOMES = ("same", "reported", "not runnable", "unreadable", "changed", "source fails")

Query = collections.namedtuple("Query", "name dialects ordered sql reference file line excluded")


def tool_path():
    build = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
    if not build.is_absolute():
        build = ROOT / build
    return build / "bin" / "varilex"


_HEADER = re.compile(r"^\[([A-Za-z0-9_.-]+)\]\s*(.*)$")


def load_queries(directory=QUERIES_DIR):
    queries = []
    seen = set()
    for path in sorted(directory.glob("*.sql")):
        block = None

        def finish():
            if block is None:
                return
            name, words, lines, ref, start = block
            sql = " ".join(l.strip() for l in lines if l.strip())
            reference = None
            if ref is not None:
                ref_engine, ref_lines = ref
                reference = (ref_engine, " ".join(l.strip() for l in ref_lines if l.strip()))
            ordered = "ordered" in words
            excluded = tuple(w[1:] for w in words if w.startswith("!"))
            dialects = tuple(w for w in words if w != "ordered" and not w.startswith("!"))
            unknown = [e for e in excluded if e not in ENGINE_DIALECTS]
            if unknown:
                raise ValueError(f"{path.name}:{start}: query [{name}] excludes no engine: {unknown}")
            if not sql or not dialects:
                raise ValueError(f"{path.name}:{start}: query [{name}] needs SQL and at least one dialect")
            if name in seen:
                raise ValueError(f"{path.name}:{start}: query [{name}] is named twice")
            if "--" in sql:
                raise ValueError(f"{path.name}:{start}: query [{name}] holds '--'")
            seen.add(name)
            queries.append(Query(name, dialects, ordered, sql, reference, path.name, start, excluded))

        for number, raw in enumerate(path.read_text().splitlines(), 1):
            line = raw.rstrip()
            if line.startswith("#") or (block is None and not line.strip()):
                continue
            m = _HEADER.match(line)
            if m:
                finish()
                block = (m.group(1), m.group(2).split(), [], None, number)
                continue
            if block is None:
                raise ValueError(f"{path.name}:{number}: SQL outside a query block")
            if line.startswith("== "):
                block = (block[0], block[1], block[2], (line[3:].strip(), []), block[4])
                continue
            if block[3] is not None:
                block[3][1].append(line)
            else:
                block[2].append(line)
        finish()
    return queries


_SCHEMA_FILES = {}


def schema_file(dialect):
    """A file with the data set's tables typed as `dialect` reads them: the
    engine's own types, DuckDB's for a dialect no engine here runs (its
    queries are written against those)."""
    engine = dialect if dialect in ENGINE_DIALECTS else "duckdb"
    if engine not in _SCHEMA_FILES:
        handle, path = tempfile.mkstemp(prefix=f"vantrel-schema-{engine}-", suffix=".json")
        with os.fdopen(handle, "w") as f:
            f.write(dataset.schema_json(engine))
        atexit.register(os.unlink, path)
        _SCHEMA_FILES[engine] = path
    return _SCHEMA_FILES[engine]


def transpile_lines(read, write, texts):
    """Each text written from `read` for `write` with --strict, the columns
    typed by the data set's schema as `read` reads it: a list of ("ok",
    sql) / ("reported", message) / ("error", message)."""
    if not texts:
        return []
    tool = tool_path()
    done = subprocess.run([str(tool), "transpile", "--read", read, "--write", write, "--strict", "--lines",
                           "--schema", schema_file(read)],
                          input="\n".join(texts) + "\n", capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise RuntimeError(f"varilex transpile --read {read} --write {write} failed: {done.stderr.strip()}")
    answers = json.loads(done.stdout)
    if len(answers) != len(texts):
        raise RuntimeError(f"varilex transpile gave {len(answers)} answers for {len(texts)} texts")
    out = []
    for answer in answers:
        if "error" in answer:
            message = answer["error"]
            # A writer's refusal tells the caller; a reader's failure is a
            # text varilex cannot read.
            kind = "reported" if message.startswith(("Generation error", "Unsupported")) else "error"
            out.append((kind, message))
        elif len(answer["sql"]) != 1:
            out.append(("error", f"{len(answer['sql'])} statements written for one"))
        else:
            out.append(("ok", answer["sql"][0]))
    return out


class Check(collections.namedtuple("Check", "query kind source target outcome detail")):
    @property
    def key(self):
        return f"{self.query} {self.kind} {self.source} {self.target}"


def load_known(path=KNOWN_FILE):
    known = set()
    if path.exists():
        for line in path.read_text().splitlines():
            line = line.split("#", 1)[0].strip()
            if line:
                known.add(" ".join(line.split()))
    return known


def run_matrix(queries, engines, targets=TARGETS):
    """Every check of every query; `engines` maps an engine dialect to an
    open Engine (those missing are left out)."""
    checks = []
    expected = {}  # (query name, source) -> rows, or None when the source fails

    def expected_for(q, source):
        key = (q.name, source)
        if key not in expected:
            rows = None
            if q.reference is not None:
                ref_engine, ref_sql = q.reference
                if ref_engine in engines:
                    rows = ("rows", ref_engine, engines[ref_engine].run(ref_sql))
            elif source in engines:
                try:
                    rows = ("rows", source, engines[source].run(q.sql))
                except engines_mod.EngineError as e:
                    rows = ("fails", source, str(e))
            expected[key] = rows
        return expected[key]

    def record(q, kind, source, target, outcome, detail=""):
        checks.append(Check(q.name, kind, source, target, outcome, detail))

    def compare(q, kind, source, target, engine_name, written):
        base = expected_for(q, source)
        if base is None:
            return
        if base[0] == "fails":
            record(q, kind, source, target, "source fails", base[2])
            return
        try:
            rows = engines[engine_name].run(written)
        except engines_mod.EngineError as e:
            record(q, kind, source, target, "not runnable", f"{written}\n  {e}")
            return
        across = engine_name != base[1]
        if engines_mod.same_rows(base[2], rows, q.ordered, across):
            record(q, kind, source, target, "same")
        else:
            want = engines_mod.normalise_rows(base[2], q.ordered, across)
            got = engines_mod.normalise_rows(rows, q.ordered, across)
            record(q, kind, source, target, "changed", f"{written}\n  expected {want}\n  got      {got}")

    by_source = collections.defaultdict(list)
    for q in queries:
        for d in q.dialects:
            by_source[d].append(q)

    for source, qs in sorted(by_source.items()):
        runnable = [q for q in qs if source in engines or (q.reference and q.reference[0] in engines)]
        if not runnable:
            continue
        # same + to: written for each engine dialect
        for target in ENGINE_DIALECTS:
            if target not in engines:
                continue
            kind = "same" if target == source else "to"
            wanted = [q for q in runnable if kind == "same" or target not in q.excluded]
            written = transpile_lines(source, target, [q.sql for q in wanted])
            for q, (status, text) in zip(wanted, written):
                if status == "ok":
                    compare(q, kind, source, target, target, text)
                elif status == "reported":
                    record(q, kind, source, target, "reported", text)
                else:
                    record(q, kind, source, target, "source fails", text)
        # via: through each target and back, run in the source's engine
        if source not in engines:
            continue
        own = qs
        for target in targets:
            if target == source:
                continue
            first = transpile_lines(source, target, [q.sql for q in own])
            back_in = [(q, text) for q, (status, text) in zip(own, first) if status == "ok"]
            for q, (status, text) in zip(own, first):
                if status == "reported":
                    record(q, "via", source, target, "reported", text)
                elif status != "ok":
                    record(q, "via", source, target, "source fails", text)
            second = transpile_lines(target, source, [text for _, text in back_in])
            for (q, text), (status, back) in zip(back_in, second):
                if status == "ok":
                    compare(q, "via", source, target, source, back)
                elif status == "reported":
                    record(q, "via", source, target, "reported", f"{text}\n  {back}")
                else:
                    record(q, "via", source, target, "unreadable", f"{text}\n  {back}")
    return checks


def summary(checks):
    """Counts per (kind, target) and outcome, as text lines."""
    counts = collections.defaultdict(collections.Counter)
    for c in checks:
        counts[(c.kind, c.target)][c.outcome] += 1
    lines = [f"{'kind':5} {'target':11} " + " ".join(f"{o:>13}" for o in OUTCOMES)]
    for (kind, target), counter in sorted(counts.items()):
        lines.append(f"{kind:5} {target:11} " + " ".join(f"{counter[o]:>13}" for o in OUTCOMES))
    total = collections.Counter()
    for counter in counts.values():
        total.update(counter)
    lines.append(f"{'all':17} " + " ".join(f"{total[o]:>13}" for o in OUTCOMES))
    return lines


def open_engines(names=ENGINE_DIALECTS):
    """The engines that start here, and why the others did not."""
    opened, missing = {}, {}
    for name in names:
        try:
            opened[name] = engines_mod.open_engine(name)
        except engines_mod.Unavailable as e:
            missing[name] = str(e)
    return opened, missing


def main():
    queries = load_queries()
    opened, missing = open_engines()
    try:
        for name, why in missing.items():
            print(f"{name}: not run ({why})")
        checks = run_matrix(queries, opened)
    finally:
        for engine in opened.values():
            engine.close()
    print("\n".join(summary(checks)))
    for c in checks:
        if c.outcome == "changed":
            print(f"\nCHANGED {c.key}\n  {c.detail}")


if __name__ == "__main__":
    main()
