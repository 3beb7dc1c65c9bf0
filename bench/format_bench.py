"""Format throughput on the TPC-DS queries beside the peer formatters sqlfmt
and sqruff (installed by `tools/dev/setup.sh bench` only; a peer that is not
installed is said so and skipped), with the refusal rate. `make bench` runs
it.

Ours is format_sql_json, one call a query, the answer decoded in Python;
format_sql_batch_json is timed on one and on four threads for its scaling.
sqlfmt runs in-process through its Python API (sqlfmt.api.format_string, one
call a query), its refusals counted. sqruff has no Python API: each pass
copies the queries into a fresh folder and runs `sqruff fix` over it once,
its exit status checked (0, or 1 for findings it cannot fix) and its output
files read back; its start-up on a one-line file is printed beside it.
Rounds are interleaved and pinned to one CPU (bench/peer_rounds.py); each
figure is the ratio of the median rates with the range of the per-round
ratios.
"""
import json
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))
sys.path.insert(0, str(ROOT / "bench"))

import peer_rounds  # noqa: E402
import vantrel._native as native  # noqa: E402
from lint_bench import best_of, kbps  # noqa: E402,F401 - kbps is the figure other benchmarks import from here

CORPUS = ROOT / "tests" / "corpus" / "tpcds-spark"
DIALECT = "spark"


def queries():
    return [(p.name, p.read_text(encoding="utf-8")) for p in sorted(CORPUS.glob("*.sql"))]


def sqruff_fix_pass(exe, base, texts):
    """One `sqruff fix` over a fresh copy of the queries; the fixed texts."""
    folder = pathlib.Path(tempfile.mkdtemp(dir=base))
    for name, sql in texts:
        (folder / name).write_text(sql, encoding="utf-8")
    (folder / ".sqruff").write_text("[sqruff]\ndialect = sparksql\n", encoding="utf-8")
    out = subprocess.run([exe, "fix", "."], capture_output=True, text=True, cwd=folder)
    if out.returncode not in (0, 1):
        raise RuntimeError(f"sqruff fix failed with status {out.returncode}: {out.stderr[:300]}")
    fixed = [(folder / name).read_text(encoding="utf-8") for name, _ in texts]
    shutil.rmtree(folder)
    return fixed


def main():
    texts = queries()
    if not texts:
        print("format_bench: no TPC-DS query found")
        return 0
    total = sum(len(sql.encode()) for _, sql in texts)
    reqs = [json.dumps({"version": 1, "sql": sql, "dialect": DIALECT}) for _, sql in texts]
    answers = [json.loads(native.format_sql_json(r)) for r in reqs]
    refused = [(name, a["reason"]) for (name, _), a in zip(texts, answers) if not a["formatted"]]
    print(f"{len(texts)} TPC-DS queries, {total / 1024:.0f} KB, dialect {DIALECT}; "
          f"refused {len(refused)} ({100 * len(refused) / len(texts):.1f}%)")
    for name, reason in refused[:5]:
        print(f"    {name}: {reason[:100]}")
    peer_rounds.batch_scaling("format_sql_batch_json", native.format_sql_batch_json, reqs, len(texts))

    cpu = peer_rounds.pin(1)
    before = peer_rounds.load()
    sides = {"ours": lambda: [json.loads(native.format_sql_json(r)) for r in reqs]}
    notes = []
    try:
        from sqlfmt.api import format_string
        from sqlfmt.mode import Mode
    except ImportError:
        notes.append("  sqlfmt: not installed (tools/dev/setup.sh bench installs it); skipped")
    else:
        mode = Mode()

        def sqlfmt():
            out = []
            for _, sql in texts:
                try:
                    out.append(format_string(sql, mode))
                except Exception:  # noqa: BLE001 - a query the peer refuses still cost it the attempt
                    out.append(None)
            return out

        formatted = sqlfmt()
        notes.append(f"  sqlfmt refused {sum(f is None for f in formatted)}, returned an empty text for "
                     f"{sum(f is not None and not f.strip() for f in formatted)}")
        sides["sqlfmt"] = sqlfmt
    with tempfile.TemporaryDirectory() as tmp:
        exe = peer_rounds.peer_command("sqruff")
        if exe is None:
            notes.append("  sqruff: not installed (tools/dev/setup.sh bench installs it); skipped")
        else:
            fixed = sqruff_fix_pass(exe, tmp, texts)
            start_up = statistics.median(best_of(lambda: sqruff_fix_pass(exe, tmp, [("one.sql", "select 1\n")]), 1)
                                         for _ in range(5))
            notes.append(f"  sqruff fix changed {sum(f != s for f, (_, s) in zip(fixed, texts))} of {len(texts)} "
                         f"files; start-up on a one-line file {start_up * 1e3:.0f} ms")
            sides["sqruff"] = lambda: sqruff_fix_pass(exe, tmp, texts)
        rates = peer_rounds.interleaved(sides, len(texts))
    print(peer_rounds.header("format_sql_json beside the peers", cpu, before))
    for note in notes:
        print(note)
    to_kbps = total / 1024 / len(texts)
    print(f"  format_sql_json  {statistics.median(rates['ours']) * to_kbps:9.0f} KB/s per core")
    for peer in ("sqlfmt", "sqruff"):
        if peer in rates:
            print(f"  {peer:15s}  {statistics.median(rates[peer]) * to_kbps:9.0f} KB/s; format_sql_json "
                  f"{peer_rounds.ratio_text(rates['ours'], rates[peer])} its rate")
    return 0


if __name__ == "__main__":
    sys.exit(main())
