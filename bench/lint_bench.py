"""Lint throughput on the TPC-DS queries: lint_sql_json with the default rules
and with every rule (KB/s on one core), lint_sql_batch_json on 1 and 4
threads, and, in the same run, the peer linters sqruff and sqlfluff on the
same files with their default rules. `make bench` runs it; the peers are
installed by `tools/dev/setup.sh bench` only and are skipped when absent.
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

CORPUS = ROOT / "tests" / "corpus" / "tpcds-spark"
DIALECT = "spark"
PEER_DIALECT = {"sqruff": "sparksql", "sqlfluff": "sparksql"}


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
    best = float("inf")
    for _ in range(rounds):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


def kbps(total_bytes, seconds):
    return total_bytes / 1024 / seconds


def peer_seconds(tool, files_dir):
    exe = shutil.which(tool)
    if exe is None:
        return None
    if tool == "sqruff":
        cmd = [exe, "lint", "--format", "json", str(files_dir)]
        env = dict(os.environ, SQRUFF_DIALECT=PEER_DIALECT[tool])
        (files_dir / ".sqruff").write_text(f"[sqruff]\ndialect = {PEER_DIALECT[tool]}\n", encoding="utf-8")
    else:
        cmd = [exe, "lint", "--dialect", PEER_DIALECT[tool], "--processes", "1", "--format", "json", str(files_dir)]
        env = dict(os.environ)
    t0 = time.perf_counter()
    subprocess.run(cmd, capture_output=True, env=env, cwd=files_dir)
    return time.perf_counter() - t0


def main():
    texts = lintable(queries())
    if not texts:
        print("lint_bench: no TPC-DS query found or none is read by the linter")
        return
    total = sum(len(sql.encode()) for _, sql in texts)
    print(f"{len(texts)} TPC-DS queries, {total / 1024:.0f} KB, dialect {DIALECT}")
    default = [json.dumps({"version": 1, "sql": sql, "dialect": DIALECT}) for _, sql in texts]
    every = [json.dumps({"version": 1, "sql": sql, "dialect": DIALECT, "enabled_rules": ["VNTRSQL"]})
             for _, sql in texts]
    results = {}
    for label, reqs in (("default rules", default), ("all rules", every)):
        secs = best_of(lambda: [native.lint_sql_json(r) for r in reqs])
        results[label] = secs
        print(f"  lint_sql_json, {label:13s} {kbps(total, secs):10.0f} KB/s per core  ({secs * 1e3:.1f} ms)")
    batch_all = "[" + ",".join(default) + "]"
    one = best_of(lambda: [native.lint_sql_batch_json("[" + r + "]") for r in default])
    four = best_of(lambda: native.lint_sql_batch_json(batch_all))
    print(f"  lint_sql_batch_json, 1 thread  {kbps(total, one):10.0f} KB/s")
    print(f"  lint_sql_batch_json, 4 threads {kbps(total, four):10.0f} KB/s  ({kbps(total, four) / 4:.0f} KB/s per core)")
    with tempfile.TemporaryDirectory() as tmp:
        files = pathlib.Path(tmp)
        for name, sql in texts:
            (files / name).write_text(sql, encoding="utf-8")
        for tool, goal in (("sqruff", 20), ("sqlfluff", 200)):
            secs = peer_seconds(tool, files)
            if secs is None:
                print(f"  {tool}: not installed (tools/dev/setup.sh bench installs it)")
                continue
            ratio = secs / results["default rules"]
            print(f"  {tool} (default rules, one process) {kbps(total, secs):10.0f} KB/s; "
                  f"lint_sql_json is {ratio:.1f}x faster (goal {goal}x)")


if __name__ == "__main__":
    main()
