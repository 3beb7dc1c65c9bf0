#!/usr/bin/env python3
"""Fails when a static library holds a weak or a second definition of a
varilex routine.

In a static library a weak stand-in can silently win over the real
definition (the linker takes the first member that resolves a name), and of
two strong definitions in two members only the one pulled in first is used.
Inline functions and template instances are weak too, but they live in COMDAT
groups and are merged by the linker: those are not reported.

Usage: one_definition.py LIBRARY.a   (exit 1 and one line per fault)
"""
import re
import subprocess
import sys

VARILEX = re.compile(r"^_ZN[rVKO]*7varilex")
MEMBER = re.compile(r"^File: .*\((.+)\)$")
GROUP_MEMBER = re.compile(r"^\s+\[\s*(\d+)\]\s+\S")
SYMBOL = re.compile(r"^\s*\d+:\s+[0-9a-f]+\s+\d+\s+(\w+)\s+(\w+)\s+\w+\s+(\S+)\s+(\S+)")


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return dict(zip(names, out.stdout.splitlines()))


def scan(library):
    text = subprocess.run(["readelf", "-W", "-g", "-s", library], capture_output=True, text=True, check=True).stdout
    member = None
    grouped = set()
    in_group = False
    weak = []
    strong = {}
    for line in text.splitlines():
        m = MEMBER.match(line)
        if m:
            member, grouped, in_group = m.group(1), set(), False
            continue
        if line.startswith("COMDAT group section") or line.startswith("group section"):
            in_group = True
            continue
        if in_group:
            g = GROUP_MEMBER.match(line)
            if g:
                grouped.add(g.group(1))
                continue
            if line.strip() and not line.strip().startswith("[Index]"):
                in_group = False
        s = SYMBOL.match(line)
        if not s or member is None:
            continue
        kind, bind, ndx, name = s.groups()
        if kind not in ("FUNC", "OBJECT") or not ndx.isdigit() or not VARILEX.match(name):
            continue
        if ndx in grouped:
            continue
        if bind == "WEAK":
            weak.append((name, member))
        elif bind == "GLOBAL":
            strong.setdefault(name, []).append(member)
    return weak, {n: m for n, m in strong.items() if len(m) > 1}


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    weak, twice = scan(sys.argv[1])
    names = demangle(sorted({n for n, _ in weak} | set(twice)))
    for name, member in weak:
        print(f"weak definition: {names[name]} in {member}")
    for name, members in sorted(twice.items()):
        print(f"defined more than once: {names[name]} in {', '.join(members)}")
    if weak or twice:
        return 1
    print("one strong definition each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
