#!/usr/bin/env python3
"""Generates the function-name tables of sql/parser/calls/function_names.cpp.

Usage: gen_function_names.py function_names.toml names.inc typed.inc

names.inc holds one sorted array with an entry per known name (alias target,
parse class, family, category and set flags) and a perfect hash over the
names, so that a lookup is one hash and one compare; typed.inc holds the node kinds of the typed one- and
two-argument functions for the special-function parser.
"""
import os
import sys
import tomllib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from codegen_util import perfect_hash, perfect_hash_lines, write_if_changed  # noqa: E402

PARSE_CLASSES = {"aggregate": 0, "if": 3, "try_cast": 4, "special": 5}
FAMILIES = {"aggregate": 0, "window": 1, "json": 2, "translate": 3}
UNARY_FORMS = {None: "Plain", "alias": "Alias", "atan2": "Atan2", "pair_as_written": "PairAsWritten",
               "pair_upper": "PairUpper", "typeof": "Typeof"}
BINARY_FORMS = {None: "Plain", "three_args": "ThreeArgs"}
FLAG_NO_PARENS, FLAG_AGGREGATE, FLAG_DUCKDB_AGGREGATE = 1, 2, 4

# The name hash (mirrored by name_hash in function_names.cpp): the name's
# first sixteen bytes and, past sixteen, its last eight, upper-cased and
# packed little-endian (zeros after a short name), and its length give
#     h = ((w0 + w1 * K1 + w2 * K2 + len) * SEED) mod 2^64
# Some names share their first sixteen bytes and their length
# (TRY_BASE64_DECODE_STRING, TRY_BASE64_DECODE_BINARY): the last eight
# bytes part them.
MASK64 = (1 << 64) - 1
K1 = 0xC2B2AE3D27D4EB4F
K2 = 0x9E3779B97F4A7C15


def name_mix(name: str, seed: int) -> int:
    b = name.encode("ascii")
    head = b[:16].ljust(16, b"\0")
    tail = b[-8:] if len(b) > 16 else bytes(8)
    w0, w1 = int.from_bytes(head[:8], "little"), int.from_bytes(head[8:], "little")
    w2 = int.from_bytes(tail, "little")
    return ((w0 + w1 * K1 + w2 * K2 + len(b)) * seed) & MASK64


def fail(msg: str) -> None:
    raise SystemExit(f"function_names.toml: {msg}")


def unique(name: str, names: list) -> list:
    seen = set()
    for n in names:
        if not n or not n.isascii() or not all(c.isupper() or c.isdigit() or c == "_" for c in n):
            fail(f"{name}: bad name {n!r}")
        if n in seen:
            fail(f"{name}: {n} listed twice")
        seen.add(n)
    return names


def main(src: str, names_out: str, typed_out: str) -> None:
    with open(src, "rb") as f:
        data = tomllib.load(f)
    sizes = data["sizes"]

    entries: dict[str, dict] = {}

    def entry(n: str) -> dict:
        return entries.setdefault(n, {"alias": None, "cls": -1, "family": -1, "category": -1, "flags": 0})

    def check_size(key: str, got: int) -> None:
        if got != sizes[key]:
            fail(f"{key}: {got} names, expected {sizes[key]}")

    no_parens = unique("no_parens", data["no_parens"])
    check_size("no_parens", len(no_parens))
    for n in no_parens:
        entry(n)["flags"] |= FLAG_NO_PARENS

    spec_count = 0
    for key, cls in PARSE_CLASSES.items():
        for n in unique(f"parse_class.{key}", data["parse_class"][key]):
            if entry(n)["cls"] != -1:
                fail(f"{n} has two parse classes")
            entry(n)["cls"] = cls
            spec_count += 1
    unary = data["typed_unary"]
    binary = data["typed_binary"]
    for table, cls, forms in ((unary, 1, UNARY_FORMS), (binary, 2, BINARY_FORMS)):
        for n, row in table.items():
            unique("typed", [n])
            if entry(n)["cls"] != -1:
                fail(f"{n} has two parse classes")
            if row.get("form") not in forms:
                fail(f"{n}: unknown form {row.get('form')!r}")
            entry(n)["cls"] = cls
            spec_count += 1
    check_size("parse_spec", spec_count)

    aliases = data["aliases"]
    check_size("aliases", len(aliases))
    for alias, target in aliases.items():
        unique("aliases", [alias, target])
        if target not in entries or entries[target]["cls"] == -1:
            fail(f"alias {alias}: target {target} has no parse class")
        if alias in entries and entries[alias]["cls"] != -1:
            fail(f"alias {alias} is itself a canonical name")
        entry(alias)["alias"] = target

    family_count = 0
    for key, fam in FAMILIES.items():
        for n in unique(f"families.{key}", data["families"][key]):
            e = entry(n)
            if e["family"] != -1:
                fail(f"{n} is in two families")
            if e["cls"] == -1:
                fail(f"family name {n} has no parse class")
            e["family"] = fam
            family_count += 1
    check_size("families", family_count)

    category_count = 0
    for key, names in data["categories"].items():
        cat = int(key)
        if not 0 <= cat <= 11:
            fail(f"category {key} out of range")
        for n in unique(f"categories.{key}", names):
            if entry(n)["category"] != -1:
                fail(f"{n} is in two categories")
            entry(n)["category"] = cat
            category_count += 1
    check_size("categories", category_count)

    for key, flag, size_key in (("all", FLAG_AGGREGATE, "aggregates"),
                                ("duckdb", FLAG_DUCKDB_AGGREGATE, "duckdb_aggregates")):
        names = unique(f"aggregates.{key}", data["aggregates"][key])
        check_size(size_key, len(names))
        for n in names:
            entry(n)["flags"] |= flag

    # Aliases of each canonical name, in file order.
    alias_lists: dict[str, list] = {}
    for alias, target in aliases.items():
        alias_lists.setdefault(target, []).append(alias)
    alias_pool: list[str] = []
    alias_span: dict[str, tuple] = {}
    for target, lst in alias_lists.items():
        alias_span[target] = (len(alias_pool), len(lst))
        alias_pool.extend(lst)

    # Each typed function's row in its sorted table of typed.inc.
    typed_row = {n: i for rows in (unary, binary) for i, n in enumerate(sorted(rows))}

    names = sorted(entries)  # byte order: the names are ASCII
    index = {n: i for i, n in enumerate(names)}
    out = ["// Generated by tools/codegen/gen_function_names.py from",
           "// sql/parser/calls/function_names.toml. Do not edit.", ""]
    out.append(f"constexpr std::size_t kLongestFunctionName = {max(len(n) for n in names)};")
    out.append(f"constexpr std::string_view kFunctionAliasPool[{len(alias_pool)}] = {{")
    for a in alias_pool:
        out.append(f'    "{a}",')
    out.append("};")
    out.append(f"constexpr FunctionNameEntry kFunctionNames[{len(names)}] = {{")
    for n in names:
        e = entries[n]
        target = index[e["alias"]] if e["alias"] else -1
        first, count = alias_span.get(n, (0, 0))
        out.append(f'    {{"{n}", {target}, {typed_row.get(n, -1)}, {e["cls"]}, {e["family"]}, {e["category"]}, '
                   f'{e["flags"]}, {first}, {count}}},')
    out.append("};")
    found = perfect_hash(names, name_mix)
    if found is None:
        fail("no perfect hash for the names")
    # The keys are the entries of kFunctionNames.
    out += perfect_hash_lines("Name", found)
    write_if_changed(names_out, "\n".join(out) + "\n")

    out = ["// Generated by tools/codegen/gen_function_names.py from",
           "// sql/parser/calls/function_names.toml. Do not edit.", ""]
    rows = sorted(unary.items())
    out.append(f"constexpr TypedUnaryRow kTypedUnary[{len(rows)}] = {{")
    for n, row in rows:
        out.append(f'    {{"{n}", ExpressionKind::{row["node"]}, UnaryForm::{UNARY_FORMS[row.get("form")]}}},')
    out.append("};")
    rows = sorted(binary.items())
    out.append(f"constexpr TypedBinaryRow kTypedBinary[{len(rows)}] = {{")
    for n, row in rows:
        out.append(f'    {{"{n}", ExpressionKind::{row["node"]}, BinaryForm::{BINARY_FORMS[row.get("form")]}}},')
    out.append("};")
    write_if_changed(typed_out, "\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3])
