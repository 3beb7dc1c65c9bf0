"""How lint time grows with its input. One text holding the same statements
1x, 4x, 16x and 64x must take at most 80x the time at 64x (lint time is
linear in the text, not in its square); the single large statements (a long
AND chain, many VALUES rows, many joins, many CTEs) and TPC-DS q88 repeated
show what one statement or one repeated query costs. Every rule is enabled,
as a project that turns them all on would; the "no rule" column is the
tokenizer, the parser and the engine's own passes.

    PYTHONPATH=. python3 bench/lint_growth_bench.py [--quick]
"""
import json
import pathlib
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

CORPUS_DIRS = [ROOT / "tests" / "corpus"]
DIALECT = "spark"
GOAL = 80.0


def corpus(name):
    for base in CORPUS_DIRS:
        if (base / name).is_dir():
            return base / name
    return None


def statements(folder, names=None):
    paths = sorted(folder.glob("*.sql")) if names is None else [folder / n for n in names]
    out = []
    for p in paths:
        sql = p.read_text(encoding="utf-8").strip().rstrip(";").strip()
        try:
            native.lint_sql_json(json.dumps({"version": 1, "sql": sql, "dialect": DIALECT, "enabled_rules": []}))
        except ValueError:
            continue
        out.append(sql)
    return out


def lint_seconds(sql, rules, rounds):
    req = json.dumps({"version": 1, "sql": sql, "dialect": DIALECT, "enabled_rules": rules})
    best = float("inf")
    findings = 0
    for _ in range(rounds):
        t0 = time.perf_counter()
        answer = native.lint_sql_json(req)
        best = min(best, time.perf_counter() - t0)
        findings = len(json.loads(answer)["diagnostics"])
    return best, findings


def growth(label, texts, rounds):
    one = ";\n".join(texts) + ";\n"
    print(f"{label}: {len(texts)} statements, {len(one) / 1024:.0f} KB per copy")
    base = {}
    worst = 0.0
    for times in (1, 4, 16, 64):
        sql = one * times
        row = []
        for rules_label, rules in (("all rules", ["VNTRSQL"]), ("no rule", [])):
            secs, findings = lint_seconds(sql, rules, rounds)
            base.setdefault(rules_label, secs)
            ratio = secs / base[rules_label]
            if times == 64 and rules:
                worst = max(worst, ratio)
            row.append(f"{rules_label} {secs * 1e3:9.1f} ms ({ratio:5.1f}x, {findings} findings)")
        print(f"  {times:3d}x  " + "   ".join(row))
    verdict = "ok" if worst <= GOAL else "TOO SLOW"
    print(f"  64x takes {worst:.1f}x the time of 1x (goal at most {GOAL:.0f}x): {verdict}")
    return worst


def single(label, sql, rounds):
    all_secs, findings = lint_seconds(sql, ["VNTRSQL"], rounds)
    none_secs, _ = lint_seconds(sql, [], rounds)
    print(f"  {label:34s} {len(sql) / 1024:7.0f} KB  all rules {all_secs * 1e3:9.1f} ms ({findings} findings)"
          f"   no rule {none_secs * 1e3:9.1f} ms")
    return all_secs


def and_chain(n):
    return "SELECT id FROM t WHERE " + " AND ".join(f"x{i} = {i}" for i in range(n))


def values_rows(n):
    rows = ", ".join(f"({i}, 'v{i}')" for i in range(n))
    return f"SELECT a, b FROM (VALUES {rows}) AS v(a, b)"


def joins(n):
    parts = [f"JOIN t{i} ON t{i}.k = t{i - 1}.k" for i in range(1, n + 1)]
    return "SELECT t0.a, t%d.b FROM t0 " % n + " ".join(parts)


def ctes(n):
    defs = ["c0 AS (SELECT 1 AS a)"] + [f"c{i} AS (SELECT a FROM c{i - 1})" for i in range(1, n)]
    return "WITH " + ", ".join(defs) + f" SELECT a FROM c{n - 1}"


def main():
    quick = "--quick" in sys.argv
    # Best of several rounds: on a shared machine one round says little.
    rounds = 2 if quick else 5
    worst = 0.0
    tpch = corpus("tpch-spark")
    tpcds = corpus("tpcds-spark")
    if tpch is not None:
        worst = max(worst, growth("TPC-H", statements(tpch), rounds))
    if tpcds is not None:
        # A sample: 64 copies of all of TPC-DS pass the parser's token limit.
        sample = statements(tpcds)[:12]
        worst = max(worst, growth("TPC-DS, 12 queries", sample, rounds))
        q88 = statements(tpcds, ["q88.sql"])
        if q88:
            five = single("TPC-DS q88 x5", ";\n".join(q88 * 5), rounds)
            forty = single("TPC-DS q88 x40", ";\n".join(q88 * 40), rounds)
            print(f"  q88 x40 takes {forty / five:.1f}x the time of x5 (8x the text)")
    print("single statements:")
    scale = 4 if quick else 1
    single("AND chain, 40,000 predicates", and_chain(40000 // scale), 1)
    single("AND chain, 100,000 predicates", and_chain(100000 // scale), 1)
    single("VALUES, 40,000 rows", values_rows(40000 // scale), 1)
    single("8,000 joins", joins(8000 // scale), 1)
    single("16,000 CTEs", ctes(16000 // scale), 1)
    if worst > GOAL:
        sys.exit(1)


if __name__ == "__main__":
    main()
