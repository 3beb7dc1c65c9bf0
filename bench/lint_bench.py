"""Lint throughput on the TPC-DS queries beside the peer linters sqruff and
sqlfluff (installed by `tools/dev/setup.sh bench` only; a peer that is not
installed is said so and skipped). `make bench` runs it.

Ours is lint_sql_json, one call a query, the answer decoded in Python, with
the default rules and with every rule; lint_sql_batch_json is timed on one
and on four threads for its scaling. sqlfluff runs in-process through its
Python API (sqlfluff.lint, one call a query, its default rules) on the first
few queries only, for it is about three orders of magnitude slower: ours is
timed on the same few for that ratio. sqruff has no Python API: it runs as
one command over a folder of all the queries (its default rules), its exit
status and JSON output checked every pass, and its start-up on a one-line
file is printed beside it. Rounds are interleaved and pinned to one CPU
(bench/peer_rounds.py); each figure is the ratio of the median rates with
the range of the per-round ratios.
"""
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))
sys.path.insert(0, str(ROOT / "bench"))

import peer_rounds  # noqa: E402
import vantrel._native as native  # noqa: E402

CORPUS = ROOT / "tests" / "corpus" / "tpcds-spark"
DIALECT = "spark"
PEER_DIALECT = "sparksql"
SQLFLUFF_QUERIES = int(os.environ.get("LINT_SQLFLUFF_QUERIES", "5"))


def queries():
    return [(p.name, p.read_text(encoding="utf-8")) for p in sorted(CORPUS.glob("*.sql"))]


def lintable(texts):
    """The queries the linter reads (a refusal is counted, not timed)."""
    ok = []
    for name, sql in texts:
        try:
            native.lint_sql_json(json.dumps({"version": 1, "sql": sql, "dialect": DIALECT, "enabled_rules": []}))
            ok.append((name, sql))
        except ValueError:
            pass
    return ok


def best_of(fn, rounds=5):
    """The shortest of `rounds` runs of fn, in seconds (the service
    benchmarks' figure, beside no peer)."""
    best = float("inf")
    for _ in range(rounds):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


def kbps(total_bytes, seconds):
    return total_bytes / 1024 / seconds


def sqruff_pass(exe, folder, names):
    """One sqruff run over the folder, its answer checked: exit status 0 (no
    finding) or 1 (findings), JSON that names only the files given."""
    out = subprocess.run([exe, "lint", "--format", "json", "."], capture_output=True, text=True, cwd=folder)
    if out.returncode not in (0, 1):
        raise RuntimeError(f"sqruff failed with status {out.returncode}: {out.stderr[:300]}")
    found = json.loads(out.stdout) if out.stdout.strip() else {}
    stray = {pathlib.PurePath(k).name for k in found} - set(names)
    if stray:
        raise RuntimeError(f"sqruff reported files it was not given: {sorted(stray)[:3]}")
    return found


def write_folder(folder, texts):
    folder.mkdir(parents=True, exist_ok=True)
    for name, sql in texts:
        (folder / name).write_text(sql, encoding="utf-8")
    (folder / ".sqruff").write_text(f"[sqruff]\ndialect = {PEER_DIALECT}\n", encoding="utf-8")


def main():
    texts = lintable(queries())
    if not texts:
        print("lint_bench: no TPC-DS query found or none is read by the linter")
        return 0
    total = sum(len(sql.encode()) for _, sql in texts)
    print(f"{len(texts)} TPC-DS queries, {total / 1024:.0f} KB, dialect {DIALECT}")
    default = [json.dumps({"version": 1, "sql": sql, "dialect": DIALECT}) for _, sql in texts]
    every = [json.dumps({"version": 1, "sql": sql, "dialect": DIALECT, "enabled_rules": ["VNTRSQL"]})
             for _, sql in texts]
    peer_rounds.batch_scaling("lint_sql_batch_json", native.lint_sql_batch_json, default, len(texts))

    cpu = peer_rounds.pin(1)
    before = peer_rounds.load()
    sides = {
        "default": lambda: [json.loads(native.lint_sql_json(r)) for r in default],
        "every": lambda: [json.loads(native.lint_sql_json(r)) for r in every],
    }
    notes = []
    with tempfile.TemporaryDirectory() as tmp:
        exe = peer_rounds.peer_command("sqruff")
        if exe is None:
            notes.append("  sqruff: not installed (tools/dev/setup.sh bench installs it); skipped")
        else:
            folder = pathlib.Path(tmp) / "queries"
            write_folder(folder, texts)
            names = [n for n, _ in texts]
            found = sqruff_pass(exe, folder, names)
            one = pathlib.Path(tmp) / "one"
            write_folder(one, [("one.sql", "select 1\n")])
            start_up = statistics.median(best_of(lambda: sqruff_pass(exe, one, ["one.sql"]), 1) for _ in range(5))
            sides["sqruff"] = lambda: sqruff_pass(exe, folder, names)
            notes.append(f"  sqruff: findings in {len(found)} of {len(texts)} files; start-up on a one-line file "
                         f"{start_up * 1e3:.0f} ms")
        rates = peer_rounds.interleaved(sides, len(texts))
    print(peer_rounds.header("lint_sql_json beside sqruff", cpu, before))
    for note in notes:
        print(note)
    to_kbps = total / 1024 / len(texts)
    for label, key in (("default rules", "default"), ("every rule", "every")):
        print(f"  lint_sql_json, {label:13s} {statistics.median(rates[key]) * to_kbps:9.0f} KB/s per core")
    if "sqruff" in rates:
        print(f"  sqruff (default rules)       {statistics.median(rates['sqruff']) * to_kbps:9.0f} KB/s; ours with "
              f"default rules {peer_rounds.ratio_text(rates['default'], rates['sqruff'])}, with every rule "
              f"{peer_rounds.ratio_text(rates['every'], rates['sqruff'])} its rate")

    try:
        import sqlfluff
    except ImportError:
        print("  sqlfluff: not installed (tools/dev/setup.sh bench installs it); skipped")
        return 0
    few = texts[:SQLFLUFF_QUERIES]
    few_default = default[:SQLFLUFF_QUERIES]

    def fluff():
        out = [sqlfluff.lint(sql, dialect=PEER_DIALECT) for _, sql in few]
        if not all(isinstance(v, list) for v in out):
            raise RuntimeError("sqlfluff.lint gave no list of findings")
        return out

    unparsed = sum(any(v.get("code") == "PRS" for v in found) for found in fluff())
    before = peer_rounds.load()
    rates = peer_rounds.interleaved({"default": lambda: [json.loads(native.lint_sql_json(r)) for r in few_default],
                                     "sqlfluff": fluff}, len(few), rounds=3)
    print(peer_rounds.header(f"lint_sql_json beside sqlfluff on the first {len(few)} queries", cpu, before, rounds=3))
    print(f"  sqlfluff could not parse {unparsed} of them; ours with default rules "
          f"{peer_rounds.ratio_text(rates['default'], rates['sqlfluff'])} its rate")
    return 0


if __name__ == "__main__":
    sys.exit(main())
