#!/usr/bin/env python3
"""Generates the per-dialect settings builders of sql/dialects/settings.cpp.

Usage: gen_dialect_settings.py dialect_settings.toml output.inc

The description (its header documents the keys) holds tokenizer records as
changes to the default record and, per dialect, the tokenizer record it uses
and the changes to the default generator record; the query rules name, per
switch, the dialects where it is on, per dialect the names of a VALUES
list's unnamed columns where they are not column1, ..., and per dialect the
words of the enumerations of how it reads VALUES rows, where it sorts
NULLs, how it reads semi joins, how it divides integers, what its array
subscripts count from and how it groups comma joins where they are not the
default ones. The output defines one builder
function per tokenizer record and per dialect, one query-rules record per
dialect with a switch on, and the table kOwnSettings that dialect_settings
and query_rules read. Anything the script does not know
(a key, a field, a kind, a record name, a quote the tokenizer does not read,
a dialect without an entry, a dialect named twice under one switch, a word
its enumeration lacks) stops the build.
"""
import sys
import tomllib

from codegen_util import c_string_literal, write_if_changed

# The quoted-identifier map of the default tokenizer record
# (sql/tokens/token_data.toml).
DEFAULT_IDENTIFIERS = {'"': '"', '`': '`'}
FIELD_KINDS = {"text", "bool", "FunctionNameCase"}
FUNCTION_NAME_CASES = {"Upper", "Lower", "AsWritten"}
# The sub-tables of [query_rules] giving a field of an enumeration per
# dialect: the field, its enumeration and the enumerators
# (sql/dialects/query_rules.h).
QUERY_RULE_ENUMERATIONS = {
    "values_in_expression": ("ValuesRowsStart", {"Parenthesis", "RowKeyword", "None"}),
    "values_in_from": ("ValuesRowsFrom", {"AsWritten", "AliasWhereOthers", "NameAll", "NameOthers", "RenameBySelect", "Selects"}),
    "null_placement": ("NullPlacement", {"Unknown", "Small", "Large", "Last"}),
    "semi_joins": ("SemiJoins", {"None", "Bare", "Left"}),
    "integer_division": ("IntegerDivision", {"Unknown", "Truncated", "Exact"}),
    "array_subscripts": ("ArraySubscripts", {"Unknown", "FromZero", "FromOne", "FromOneOrEnd"}),
    "comma_joins": ("CommaJoins", {"Unknown", "Looser", "LeftToRight"}),
    "weekday_function": ("WeekdayNumbers", {"Unknown", "SundayZero", "SundayOne", "MondayOne"}),
    "weekday_part": ("WeekdayNumbers", {"Unknown", "SundayZero", "SundayOne", "MondayOne"}),
    "single_argument_log": ("SingleArgumentLog", {"Unknown", "Decimal", "Natural"}),
    "concat_nulls": ("NullArguments", {"Unknown", "Skipped", "Propagated"}),
    "greatest_nulls": ("NullArguments", {"Unknown", "Skipped", "Propagated"}),
    "regexp_replace_matches": ("RegexpReplaceMatches", {"Unknown", "First", "All"}),
    "fraction_to_integer": ("FractionToInteger", {"Unknown", "Rounded", "Truncated"}),
    "regexp_match_span": ("RegexpMatchSpan", {"Unknown", "Whole", "Anywhere"}),
    "like_case": ("LikeCase", {"Unknown", "Sensitive", "AsciiInsensitive"}),
    "regexp_dot": ("RegexpDot", {"Unknown", "AnyCharacter", "NotNewline"}),
}
TOKENIZER_KEYS = {
    "identifiers_clear", "identifiers_add", "identifiers_remove", "quotes_add", "quotes_remove",
    "string_escapes", "string_escapes_add", "escape_follow_chars", "comments_add", "keywords_add",
    "numeric_literals",
}


def fail(msg):
    sys.exit(f"gen_dialect_settings: {msg}")


def c_string(s):
    literal = c_string_literal(s)
    if literal is None:
        fail(f"non-printable or non-ASCII character in {s!r}")
    return literal


def c_char32(ch, where):
    if not isinstance(ch, str) or len(ch) != 1 or not 0x20 <= ord(ch) < 0x7F:
        fail(f"{where}: expected one printable ASCII character, got {ch!r}")
    return f"U'\\x{ord(ch):x}'"


def pairs(value, where):
    if not isinstance(value, list) or not all(isinstance(p, list) and len(p) == 2 for p in value):
        fail(f"{where}: expected a list of pairs")
    return value


def identifier_ident(name, where):
    if not name.isidentifier() or not name.isascii():
        fail(f"{where}: bad name {name!r}")
    return name


def tokenizer_builder(name, spec, switches):
    """The builder's lines and the record's quoted-identifier map."""
    where = f"tokenizers.{name}"
    identifiers = dict(DEFAULT_IDENTIFIERS)
    body = ["  TokenizerSettings t = default_tokenizer_settings();"]
    for key in spec:
        if key not in TOKENIZER_KEYS and key not in switches:
            fail(f"{where}: unknown key {key!r}")
    if spec.get("identifiers_clear", False):
        body.append("  t.identifiers.clear();")
        identifiers.clear()
    for open_, close in pairs(spec.get("identifiers_add", []), where + ".identifiers_add"):
        body.append(f"  t.identifiers.insert({c_char32(open_, where)}, {c_char32(close, where)});")
        identifiers[open_] = close
    for open_ in spec.get("identifiers_remove", []):
        body.append(f"  t.identifiers.erase({c_char32(open_, where)});")
        identifiers.pop(open_, None)
    for open_, close in pairs(spec.get("quotes_add", []), where + ".quotes_add"):
        body.append(f"  t.quotes.insert_or_assign({c_string(open_)}, {c_string(close)});")
    for open_ in spec.get("quotes_remove", []):
        body.append(f"  t.quotes.erase({c_string(open_)});")
    if "string_escapes" in spec:
        chars = ", ".join(c_char32(c, where) for c in spec["string_escapes"])
        body.append(f"  t.string_escapes = {{{chars}}};")
    for c in spec.get("string_escapes_add", []):
        body.append(f"  t.string_escapes.push_back({c_char32(c, where)});")
    if "escape_follow_chars" in spec:
        chars = ", ".join(c_char32(c, where) for c in spec["escape_follow_chars"])
        body.append(f"  t.escape_follow_chars = {{{chars}}};")
    for open_, close in pairs(spec.get("comments_add", []), where + ".comments_add"):
        end = "std::nullopt" if close == "" else f"std::optional<std::string>({c_string(close)})"
        body.append(f"  t.comments.insert_or_assign({c_string(open_)}, {end});")
    for word, kind in pairs(spec.get("keywords_add", []), where + ".keywords_add"):
        if word != word.upper():
            fail(f"{where}: keyword {word!r} is not upper case")
        body.append(f"  t.keywords.insert({c_string(word)}, TokenType::{identifier_ident(kind, where)});")
    if "numeric_literals" in spec:
        entries = ", ".join(f"{{{c_string(s)}, {c_string(ty)}}}"
                            for s, ty in pairs(spec["numeric_literals"], where + ".numeric_literals"))
        body.append(f"  t.numeric_literals = {{{entries}}};")
    for key in switches:
        if key in spec:
            if not isinstance(spec[key], bool):
                fail(f"{where}.{key}: expected true or false")
            body.append(f"  t.{key} = {'true' if spec[key] else 'false'};")
    body.append("  return t;")
    return [f"TokenizerSettings {name}_tokenizer_settings() {{"] + body + ["}"], identifiers


def generator_builder(dialect, spec, fields, identifiers):
    where = f"dialects.{dialect}"
    body = ["  GeneratorConfig g;", f"  g.dialect = DialectType::{dialect};"]
    if "quote" in spec:
        quote = spec["quote"]
        if not isinstance(quote, str) or len(quote) not in (1, 2):
            fail(f"{where}.quote: expected one or two characters")
        open_, close = quote[0], quote[-1]
        if identifiers.get(open_) != close:
            fail(f"{where}.quote: the tokenizer record does not read {quote!r} as a quoted name")
        body.append(f"  g.identifier_quote_start = {c_char32(open_, where)};")
        body.append(f"  g.identifier_quote_end = {c_char32(close, where)};")
        body.append(f"  g.identifier_quote = {c_char32(open_, where)};")
    elif identifiers.get('"') != '"':
        fail(f"{where}: the tokenizer record does not read the double quote as a quoted name; give a quote")
    for key, value in spec.items():
        if key in ("tokenizer", "quote"):
            continue
        kind = fields.get(key)
        if kind is None:
            fail(f"{where}: unknown generator field {key!r}")
        if kind == "bool":
            if not isinstance(value, bool):
                fail(f"{where}.{key}: expected true or false")
            body.append(f"  g.{key} = {'true' if value else 'false'};")
        elif kind == "text":
            if not isinstance(value, str):
                fail(f"{where}.{key}: expected a text")
            body.append(f"  g.{key} = {c_string(value)};")
        else:
            if value not in FUNCTION_NAME_CASES:
                fail(f"{where}.{key}: expected one of {sorted(FUNCTION_NAME_CASES)}")
            body.append(f"  g.{key} = FunctionNameCase::{value};")
    body.append("  return g;")
    return [f"GeneratorConfig {dialect.lower()}_generator_settings() {{"] + body + ["}"]


def query_rule_records(rules, dialects):
    """The assignments of each dialect's query-rules record, from the
    [query_rules] table: its switches, its VALUES column names, then its
    enumeration words."""
    on = {dialect: [] for dialect in dialects}
    for switch, names in rules.items():
        identifier_ident(switch, "query_rules")
        if switch == "values_column_names" or switch in QUERY_RULE_ENUMERATIONS:
            continue
        if not isinstance(names, list) or not all(isinstance(n, str) for n in names):
            fail(f"query_rules.{switch}: expected a list of dialect names")
        if len(set(names)) != len(names):
            fail(f"query_rules.{switch}: a dialect is named twice")
        for name in names:
            if name not in on:
                fail(f"query_rules.{switch}: {name!r} has no entry in [dialects]")
            on[name].append(f"r.{switch} = true;")
    naming = rules.get("values_column_names", {})
    if not isinstance(naming, dict):
        fail("query_rules.values_column_names: expected a table of dialect names")
    for name, rule in naming.items():
        where = f"query_rules.values_column_names.{name}"
        if name not in on:
            fail(f"{where}: {name!r} has no entry in [dialects]")
        if (not isinstance(rule, list) or len(rule) != 2 or not isinstance(rule[0], str) or not rule[0]
                or not isinstance(rule[1], int) or isinstance(rule[1], bool) or rule[1] not in (0, 1)):
            fail(f"{where}: expected [prefix, 0 or 1]")
        on[name].append(f"r.values_column_prefix = {c_string(rule[0])};")
        on[name].append(f"r.first_values_column = {rule[1]};")
    for field, (enumeration, words) in QUERY_RULE_ENUMERATIONS.items():
        chosen = rules.get(field, {})
        if not isinstance(chosen, dict):
            fail(f"query_rules.{field}: expected a table of dialect names")
        for name, word in chosen.items():
            where = f"query_rules.{field}.{name}"
            if name not in on:
                fail(f"{where}: {name!r} has no entry in [dialects]")
            if not isinstance(word, str) or word not in words:
                fail(f"{where}: expected one of {sorted(words)}")
            on[name].append(f"r.{field} = {enumeration}::{word};")
    return on


def query_rules_builder(dialect, assignments):
    body = [f"constexpr QueryRules {dialect.lower()}_query_rules() {{", "  QueryRules r;"]
    body += [f"  {a}" for a in assignments]
    return body + ["  return r;", "}"]


def main(src, dst):
    with open(src, "rb") as f:
        data = tomllib.load(f)
    for key in data:
        if key not in ("generator_fields", "tokenizer_switches", "tokenizers", "dialects", "query_rules"):
            fail(f"unknown table {key!r}")
    fields = data["generator_fields"]
    for name, kind in fields.items():
        if kind not in FIELD_KINDS:
            fail(f"generator_fields.{name}: unknown kind {kind!r}")
        identifier_ident(name, "generator_fields")
    switches = [identifier_ident(s, "tokenizer_switches") for s in data["tokenizer_switches"]["names"]]

    out = ["// Generated by tools/codegen/gen_dialect_settings.py from",
           "// sql/dialects/dialect_settings.toml. Do not edit.", ""]
    identifiers_of = {}
    for name, spec in data["tokenizers"].items():
        identifier_ident(name, "tokenizers")
        lines, identifiers_of[name] = tokenizer_builder(name, spec, switches)
        out += lines + [""]

    dialects = data["dialects"]
    if "Generic" in dialects:
        fail("Generic uses the default records and has no entry")
    used = set()
    for dialect, spec in dialects.items():
        identifier_ident(dialect, "dialects")
        tokenizer = spec.get("tokenizer")
        if tokenizer is not None and tokenizer not in identifiers_of:
            fail(f"dialects.{dialect}: unknown tokenizer record {tokenizer!r}")
        used.add(tokenizer)
        identifiers = identifiers_of[tokenizer] if tokenizer else DEFAULT_IDENTIFIERS
        out += generator_builder(dialect, spec, fields, identifiers) + [""]
    for name in identifiers_of:
        if name not in used:
            fail(f"tokenizers.{name}: no dialect uses it")
    rules_on = query_rule_records(data.get("query_rules", {}), dialects)
    for dialect, switches in rules_on.items():
        if switches:
            out += query_rules_builder(dialect, switches) + [""]

    out.append("struct OwnSettings {")
    out.append("  DialectType dialect;")
    out.append("  TokenizerSettings (*tokenizer)();  // null: the default record")
    out.append("  GeneratorConfig (*generator)();")
    out.append("  QueryRules rules;")
    out.append("};")
    out.append(f"constexpr OwnSettings kOwnSettings[{len(dialects)}] = {{")
    for dialect, spec in dialects.items():
        tokenizer = spec.get("tokenizer")
        tok = f"&{tokenizer}_tokenizer_settings" if tokenizer else "nullptr"
        rules = f"{dialect.lower()}_query_rules()" if rules_on[dialect] else "QueryRules{}"
        out.append(f"    {{DialectType::{dialect}, {tok}, &{dialect.lower()}_generator_settings, {rules}}},")
    out.append("};")
    out.append("// Every dialect but Generic has settings of its own.")
    out.append("static_assert(std::size(kOwnSettings) == kDialectTypeCount - 1);")
    write_if_changed(dst, "\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        fail("usage: gen_dialect_settings.py dialect_settings.toml output.inc")
    main(sys.argv[1], sys.argv[2])
