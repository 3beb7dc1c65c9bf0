"""Format throughput on the TPC-DS queries: format_sql_json (KB/s on one
core), format_sql_batch_json on 1 and 4 threads, the refusal rate, and, in the
same run, the peer formatters sqlfmt and sqruff on the same files. `make
bench` runs it; the peers are installed by `tools/dev/setup.sh bench` only and
are skipped when absent.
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

sys.path.insert(0, str(ROOT / "bench"))
from lint_bench import best_of, kbps  # noqa: E402

CORPUS = ROOT / "tests" / "corpus" / "tpcds-spark"
DIALECT = "spark"
GOAL = 10


def queries():
    return [(p.name, p.read_text(encoding="utf-8")) for p in sorted(CORPUS.glob("*.sql"))]


def peer_seconds(tool, files_dir):
    exe = shutil.which(tool)
    if exe is None:
        return None
    work = pathlib.Path(tempfile.mkdtemp(dir=files_dir.parent))
    for f in files_dir.glob("*.sql"):
        shutil.copy(f, work / f.name)
    if tool == "sqruff":
        (work / ".sqruff").write_text("[sqruff]\ndialect = sparksql\n", encoding="utf-8")
        cmd = [exe, "fix", str(work)]
    else:
        cmd = [exe, str(work)]
    t0 = time.perf_counter()
    subprocess.run(cmd, capture_output=True, env=dict(os.environ), cwd=work)
    return time.perf_counter() - t0


def main():
    texts = queries()
    if not texts:
        print("format_bench: no TPC-DS query found")
        return
    total = sum(len(sql.encode()) for _, sql in texts)
    reqs = [json.dumps({"version": 1, "sql": sql, "dialect": DIALECT}) for _, sql in texts]
    answers = [json.loads(native.format_sql_json(r)) for r in reqs]
    refused = [(name, a["reason"]) for (name, _), a in zip(texts, answers) if not a["formatted"]]
    print(f"{len(texts)} TPC-DS queries, {total / 1024:.0f} KB, dialect {DIALECT}; "
          f"refused {len(refused)} ({100 * len(refused) / len(texts):.1f}%)")
    for name, reason in refused[:5]:
        print(f"    {name}: {reason[:100]}")
    single = best_of(lambda: [native.format_sql_json(r) for r in reqs])
    print(f"  format_sql_json                 {kbps(total, single):10.0f} KB/s per core  ({single * 1e3:.1f} ms)")
    batch_all = "[" + ",".join(reqs) + "]"
    one = best_of(lambda: [native.format_sql_batch_json("[" + r + "]") for r in reqs])
    four = best_of(lambda: native.format_sql_batch_json(batch_all))
    print(f"  format_sql_batch_json, 1 thread  {kbps(total, one):10.0f} KB/s")
    print(f"  format_sql_batch_json, 4 threads {kbps(total, four):10.0f} KB/s  ({kbps(total, four) / 4:.0f} KB/s per core)")
    with tempfile.TemporaryDirectory() as tmp:
        files = pathlib.Path(tmp) / "queries"
        files.mkdir()
        for name, sql in texts:
            (files / name).write_text(sql, encoding="utf-8")
        for tool in ("sqlfmt", "sqruff"):
            secs = peer_seconds(tool, files)
            if secs is None:
                print(f"  {tool}: not installed (tools/dev/setup.sh bench installs it)")
                continue
            ratio = secs / single
            print(f"  {tool} (one process) {kbps(total, secs):10.0f} KB/s; format_sql_json is {ratio:.1f}x faster "
                  f"(goal {GOAL}x)")


if __name__ == "__main__":
    main()
