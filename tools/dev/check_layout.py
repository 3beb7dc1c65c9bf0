"""The layout rules the build keeps: the SQL library (sql/) includes nothing of
the module (native/), and no hand-written source file (tests and data aside)
passes 2,000 lines. Files written before the rule are listed below with the
count they may not pass; the list only shrinks: a listed file that is back
under the limit must leave it.

usage: check_layout.py SOURCE_DIR [STAMP]   (exit status 1 on a broken rule)
"""
import pathlib
import re
import sys

MAX_LINES = 2000
# Each still to be split at the seams it has (none at present).
OVERSIZED: dict[str, int] = {}
SOURCE_DIRS = ("sql", "native", "policy", "tools", "fuzz", "bench", "vantrel")
SUFFIXES = {".cpp", ".h", ".py"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(native/[^"]+)"', re.M)


def hand_written(rel):
    parts = rel.parts
    return not any(p in ("tests", "generated", "data", "statements_corpus") or p.startswith(("build", ".")) for p in parts)


def problems(root):
    out = []
    for top in SOURCE_DIRS:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            rel = path.relative_to(root)
            text = path.read_text(encoding="utf-8", errors="replace")
            if top == "sql":
                for m in INCLUDE.finditer(text):
                    out.append(f"{rel}: includes {m.group(1)} (the SQL library does not depend on the module)")
            if not hand_written(rel):
                continue
            lines = text.count("\n")
            limit = OVERSIZED.get(rel.as_posix())
            if limit is not None and lines <= MAX_LINES:
                out.append(f"{rel}: {lines} lines, under {MAX_LINES} now: take it off the oversized list")
            elif lines > (limit or MAX_LINES):
                out.append(f"{rel}: {lines} lines, over {limit or MAX_LINES}: split it at its seams")
    for rel in OVERSIZED:
        if not (root / rel).is_file():
            out.append(f"{rel}: listed as oversized but gone: take it off the list")
    return out


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found = problems(pathlib.Path(argv[1]))
    for line in found:
        print(f"layout: {line}", file=sys.stderr)
    if found:
        return 1
    if len(argv) == 3:
        pathlib.Path(argv[2]).write_text("ok\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
