#!/usr/bin/env python3
"""Generates the function catalogue tables of sql/functions from their
descriptions, one per dialect.

Usage: gen_function_catalogue.py duckdb_functions.toml snowflake_functions.txt output.inc

duckdb_functions.toml describes the built-in rows (grouped by signature list),
the further names and the grouping names; its comment explains the format.
snowflake_functions.txt is the word list carried by the module unchanged; the
generator only checks it (sorted, unique, identifier-shaped, the expected
number of spellings) and embeds it as one string.

Every count is checked, so a description that drifts stops the build.
"""
import re
import sys
import tomllib

from codegen_util import c_string_literal, write_if_changed

SNOWFLAKE_SPELLINGS = 982
IDENT = re.compile(r'[A-Za-z_][A-Za-z0-9_$]*\Z')


def fail(msg):
    raise SystemExit(f"gen_function_catalogue: {msg}")


def parse_signatures(text, where):
    out = []
    for part in text.split(','):
        part = part.strip()
        m = re.fullmatch(r'(\d+)(?:(\+)|\.\.(\d+))?', part)
        if not m:
            fail(f"{where}: bad signature {part!r}")
        lo = int(m.group(1))
        if m.group(2):
            hi = None
        elif m.group(3):
            hi = int(m.group(3))
            if hi <= lo:
                fail(f"{where}: range {part!r} is not increasing")
        else:
            hi = lo
        if (lo, hi) in out:
            fail(f"{where}: signature {part!r} repeated")
        out.append((lo, hi))
    if not out:
        fail(f"{where}: empty signature list")
    return out


def ascii_lower(s):
    return ''.join(chr(ord(c) + 32) if 'A' <= c <= 'Z' else c for c in s)


def main(duck_path, snow_path, dst):
    with open(duck_path, 'rb') as f:
        duck = tomllib.load(f)

    rows = {}
    for g in duck['builtin']:
        sigs = parse_signatures(g['signatures'], 'builtin')
        prev = None
        for name in g['names']:
            if not 1 <= len(name) <= 40 or not name.isascii():
                fail(f"builtin name {name!r}")
            key = ascii_lower(name)
            if key in rows:
                fail(f"builtin name {name!r} stands twice (after lower-casing)")
            if name not in duck['registered_last']:
                if prev is not None and key.encode() <= prev.encode():
                    fail(f"builtin group {g['signatures']}: {name!r} out of order")
                prev = key
            rows[key] = (name, sigs)
    if len(rows) != duck['builtin_count']:
        fail(f"{len(rows)} builtin rows, expected {duck['builtin_count']}")
    last = duck['registered_last']
    for n in last:
        if n not in rows:
            fail(f"registered_last name {n!r} is no builtin row")
    order = sorted((k for k in rows if k not in last), key=lambda k: k.encode()) + list(last)

    further = [(e['name'], parse_signatures(e['signatures'], e['name'])) for e in duck['further']]
    grouping = [(e['name'], parse_signatures(e['signatures'], e['name'])) for e in duck['grouping']]

    registry = set(rows) | {ascii_lower(n) for n, _ in further} | {ascii_lower(n) for n, _ in grouping}
    if len(registry) != duck['registry_count']:
        fail(f"registry holds {len(registry)} names, expected {duck['registry_count']}")
    catalogue = set(rows) | {ascii_lower(n) for n, _ in further}
    if len(catalogue) != duck['catalogue_count']:
        fail(f"catalogue holds {len(catalogue)} names, expected {duck['catalogue_count']}")
    known = {n.upper() for n in [rows[k][0] for k in rows] + [n for n, _ in further] if IDENT.match(n)}
    if len(known) != duck['known_count']:
        fail(f"known set holds {len(known)} names, expected {duck['known_count']}")

    with open(snow_path, 'rb') as f:
        snow = f.read().decode('ascii')
    if '\r' in snow or '\t' in snow or not snow.endswith('\n'):
        fail("snowflake list: carriage return, tab or missing final line feed")
    words = [l for l in snow.split('\n')[:-1] if l and not l.startswith('#')]
    if any(not l for l in snow.split('\n')[:-1]):
        fail("snowflake list: blank line")
    if len(words) != SNOWFLAKE_SPELLINGS:
        fail(f"snowflake list: {len(words)} spellings, expected {SNOWFLAKE_SPELLINGS}")
    for w in words:
        if not re.fullmatch(r'[A-Z][A-Z0-9_$]*', w):
            fail(f"snowflake list: bad spelling {w!r}")
    if words != sorted(words) or len(set(words)) != len(words):
        fail("snowflake list: spellings not in ascending byte order or repeated")

    arities = []
    arity_index = {}

    def arity_run(sigs):
        key = tuple(sigs)
        if key not in arity_index:
            arity_index[key] = len(arities)
            arities.extend(sigs)
        return arity_index[key], len(sigs)

    def row(name, sigs):
        first, count = arity_run(sigs)
        lit = c_string_literal(name)
        if lit is None:
            fail(f"name {name!r} is not printable ASCII")
        return f"    {{{lit}, {first}, {count}}},"

    out = ["// Generated by tools/codegen/gen_function_catalogue.py from",
           "// sql/functions/duckdb_functions.toml and snowflake_functions.txt. Do not edit.",
           "",
           "namespace varilex::function_data {",
           "",
           "struct ArityData {",
           "  std::uint16_t min_args;",
           "  std::int16_t max_args;  // -1: no upper bound",
           "};",
           "struct FunctionRow {",
           "  std::string_view name;",
           "  std::uint16_t first_arity;",
           "  std::uint8_t arity_count;",
           "};",
           ""]
    body = []
    body.append(f"constexpr FunctionRow kDuckdbBuiltins[{len(order)}] = {{")
    body += [row(rows[k][0], rows[k][1]) for k in order]
    body.append("};")
    body.append(f"constexpr FunctionRow kDuckdbFurther[{len(further)}] = {{")
    body += [row(n, s) for n, s in further]
    body.append("};")
    body.append(f"constexpr FunctionRow kDuckdbGrouping[{len(grouping)}] = {{")
    body += [row(n, s) for n, s in grouping]
    body.append("};")
    out.append(f"constexpr ArityData kArities[{len(arities)}] = {{")
    for lo, hi in arities:
        out.append(f"    {{{lo}, {-1 if hi is None else hi}}},")
    out.append("};")
    out += body
    out.append(f"constexpr std::size_t kDuckdbRegistryCount = {duck['registry_count']};")
    out.append(f"constexpr std::size_t kDuckdbCatalogueCount = {duck['catalogue_count']};")
    out.append(f"constexpr std::size_t kDuckdbKnownCount = {duck['known_count']};")
    out.append(f"constexpr std::size_t kSnowflakeSpellingCount = {SNOWFLAKE_SPELLINGS};")
    # The list as one literal made of one piece per line (a single raw literal
    # of this length is beyond what some compilers accept).
    out.append("constexpr char kSnowflakeSpellingsText[] =")
    for line in snow.split('\n')[:-1]:
        out.append("    " + c_string_literal(line)[:-1] + '\\n"')
    out[-1] += ";"
    out.append("")
    out.append("}  // namespace varilex::function_data")
    write_if_changed(dst, "\n".join(out) + "\n")


if __name__ == '__main__':
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
