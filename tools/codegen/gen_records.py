#!/usr/bin/env python3
"""Generates a service's request and answer records from their description.

Usage: gen_records.py native/services/<service>/records.toml OUT.h OUT_json.inc

OUT.h declares the records as structs, in description order; the service's
own header includes it. OUT_json.inc defines each record's `json_record()`
(its reader and writer table, sql/support/json/record.h); the service's
source includes it inside the records' namespace, after any custom field
readers it names. Files are rewritten only when their content changes; any
inconsistency stops the build with a message naming the row.

Description format
------------------

namespace = "vantrel::service"      the namespace of the records
header_doc = "text"                 optional: the generated header's comment
includes = ["path.h", ...]          optional: headers the member types need
                                    (the standard headers are derived)

[[constant]]                        optional constants the records start from,
    name = "kName"                  declared first
    type = "C++ type"
    value = "C++ expression"
    doc = "comment"                 optional

[[using]]                           optional type aliases, declared next
    name = "Name"
    type = "C++ type"
    template = "class T"            optional: an alias template
    doc = "comment"                 optional

[[enum]]                            optional enumerations read and written by
    name = "Name"                   name, declared after the aliases
    type = "std::uint8_t"           the underlying type
    values = [["Cpp", "json"], ...] each enumerator and its JSON name

[[record]]                          one struct per record, in order
    name = "Name"
    doc = "comment"                 optional: above the struct
    json = false | "custom"         optional: false, a plain struct without a
                                    table; "custom", the struct declares
                                    json_record() and the service's source
                                    writes the table (a form the rows cannot
                                    say, such as keys shared with another
                                    record)
    json_name = "Name"              optional: the record's name in messages
                                    (absent: `name`)
    equality = true                 optional: a defaulted operator==
    unknown_keys = "refuse" | "skip"           optional, default "refuse"
    surplus_elements = "trailing" | "counted"  optional, default "trailing"
    fields = [{...}, ...]           members in declaration (and key) order

A field is { name, type } with optional
    init = "C++ initializer"        the value before reading (absent: T{})
    key = "jsonKey"                 the JSON key (absent: the member name)
    presence = "required" | "required_in_array"
    form = "write_only" | "flag_written_when_set" | "read_only" | "member"
                                    "read_only": read by `reader`, never
                                    written; "member": not in the JSON form
    reader = "function"             bool function(json::Reader&, Member&): a
                                    custom reader (json::custom_field, or the
                                    reader of a read_only field)
    note = "comment"                trailing comment on the member line
    doc = "comment"                 comment lines above the member
and an alias row is { alias = "key", of = "member key" } (read into the
field whose key is `of`, never written).
"""
import re
import sys
import tomllib

from codegen_util import write_if_changed

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
RECORD_KEYS = {"name", "doc", "json", "json_name", "equality", "unknown_keys", "surplus_elements", "fields"}
FIELD_KEYS = {"name", "type", "init", "key", "presence", "form", "reader", "note", "doc"}
PRESENCE = {"required": "json::required", "required_in_array": "json::required_in_array"}
UNKNOWN = {"refuse": "json::UnknownKeys::Refuse", "skip": "json::UnknownKeys::Skip"}
SURPLUS = {"trailing": "json::SurplusElements::Trailing", "counted": "json::SurplusElements::Counted"}
STD_HEADERS = [("std::string_view", "<string_view>"), ("std::string", "<string>"), ("std::optional", "<optional>"),
               ("std::vector", "<vector>"), ("std::map", "<map>"), ("std::less", "<functional>"),
               ("std::uint", "<cstdint>"), ("std::int", "<cstdint>"), ("std::size_t", "<cstddef>"),
               ("std::pair", "<utility>"), ("std::shared_ptr", "<memory>"), ("std::unique_ptr", "<memory>"),
               ("std::array", "<array>"), ("std::unordered_map", "<unordered_map>"),
               ("std::unordered_set", "<unordered_set>")]


def fail(where, msg):
    sys.exit(f"gen_records: {where}: {msg}")


def comment_lines(text, indent):
    return [f"{indent}// {line}".rstrip() for line in text.strip().splitlines()]


def check_keys(where, row, allowed):
    extra = set(row) - allowed
    if extra:
        fail(where, f"unknown keys {sorted(extra)}")


def member_line(f):
    init = f.get("init")
    line = f"  {f['type']} {f['name']}" + (f" = {init};" if init is not None else ";")
    if "note" in f:
        line += f"  // {f['note']}"
    return line


def table_row(record, f):
    if "alias" in f:
        return f'json::alias("{f["alias"]}", "{f["of"]}")'
    member = f"&{record}::{f['name']}"
    key = f.get("key", f["name"])
    form = f.get("form")
    presence = f", {PRESENCE[f['presence']]}" if "presence" in f else ""
    if form == "write_only":
        return f'json::write_only<{member}>("{key}")'
    if form == "flag_written_when_set":
        return f'json::flag_written_when_set<{member}>("{key}")'
    if form == "read_only":
        required = ", true" if f.get("presence") == "required" else ""
        return (f'json::FieldDesc("{key}", [](json::Reader& r, void* rec) {{ '
                f'return {f["reader"]}(r, static_cast<{record}*>(rec)->{f["name"]}); }}{required})')
    if "reader" in f:
        return f'json::custom_field<{member}, {f["reader"]}>("{key}"{presence})'
    return f'json::field<{member}>("{key}"{presence})'


def check_field(where, is_json, f, members, keys):
    """Checks one member row; gives its table row, or None when it has none."""
    check_keys(f"{where}.{f.get('name')}", f, FIELD_KEYS)
    fname = f.get("name", "")
    fwhere = f"{where}.{fname or '?'}"
    if not IDENT.fullmatch(fname) or not f.get("type"):
        fail(fwhere, "needs a name and a type")
    if fname in members:
        fail(fwhere, "declared twice")
    members.add(fname)
    if f.get("presence") not in (None, *PRESENCE):
        fail(fwhere, f"presence {f['presence']!r}")
    form = f.get("form")
    if form not in (None, "write_only", "flag_written_when_set", "read_only", "member"):
        fail(fwhere, f"form {form!r}")
    if form == "read_only":
        if "reader" not in f or f.get("presence") not in (None, "required"):
            fail(fwhere, "a read_only field has a reader and is required or not")
    elif form and ("reader" in f or "presence" in f or ("key" in f and form == "member")):
        fail(fwhere, "a field of a special form has no reader or presence")
    if f.get("form") == "flag_written_when_set" and f["type"] != "bool":
        fail(fwhere, "only a bool is a flag")
    if not is_json:
        if {"key", "presence", "form", "reader"} & set(f):
            fail(fwhere, "a member of a record without a JSON form has no key, presence, form or reader")
        return None
    if f.get("form") == "member":
        return None
    key = f.get("key", fname)
    if key in keys:
        fail(fwhere, f"key {key!r} used twice")
    keys.add(key)
    return key


def main(src, out_h, out_inc):
    with open(src, "rb") as fh:
        desc = tomllib.load(fh)
    check_keys(src, desc, {"namespace", "header_doc", "includes", "constant", "using", "enum", "record"})
    ns = desc.get("namespace", "")
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*", ns):
        fail(src, f"namespace {ns!r} is not a C++ namespace")
    records = desc.get("record", [])
    if not records:
        fail(src, "no [[record]] rows")
    lines, tables, types_text, names = [], [], [], set()
    for k in desc.get("constant", []):
        check_keys(f"constant {k.get('name')}", k, {"name", "type", "value", "doc"})
        if not IDENT.fullmatch(k.get("name", "")) or not k.get("type") or not k.get("value"):
            fail(f"constant {k.get('name')!r}", "needs a name, a type and a value")
        lines += comment_lines(k["doc"], "") if "doc" in k else []
        lines += [f"inline constexpr {k['type']} {k['name']} = {k['value']};", ""]
        types_text.append(k["type"])
    for u in desc.get("using", []):
        check_keys(f"using {u.get('name')}", u, {"name", "type", "template", "doc"})
        if not IDENT.fullmatch(u.get("name", "")) or not u.get("type"):
            fail(f"using {u.get('name')!r}", "needs a name and a type")
        lines += comment_lines(u["doc"], "") if "doc" in u else []
        prefix = f"template <{u['template']}>\n" if "template" in u else ""
        lines += [f"{prefix}using {u['name']} = {u['type']};", ""]
        types_text.append(u["type"])
    enum_tables = []
    for e in desc.get("enum", []):
        name = e.get("name", "")
        where = f"enum {name or '?'}"
        check_keys(where, e, {"name", "type", "values", "doc"})
        values = e.get("values", [])
        if not IDENT.fullmatch(name) or name in names or not e.get("type") or not values:
            fail(where, "needs a new C++ name, a type and values")
        names.add(name)
        if any(len(v) != 2 or not IDENT.fullmatch(v[0]) for v in values):
            fail(where, "each value is [\"CppName\", \"json name\"]")
        for i in (0, 1):
            if len({v[i] for v in values}) != len(values):
                fail(where, "a value name is used twice")
        types_text.append(e["type"])
        lines += comment_lines(e["doc"], "") if "doc" in e else []
        lines.append(f"enum class {name} : {e['type']} {{ " + ", ".join(v[0] for v in values) + " };")
        lines += [f"const json::EnumDesc& json_enum({name});", ""]
        enum_tables.append((name, [v[1] for v in values]))
    for r in records:
        name = r.get("name", "")
        where = f"record {name or '?'}"
        check_keys(where, r, RECORD_KEYS)
        if not IDENT.fullmatch(name):
            fail(where, "needs a C++ name")
        if name in names:
            fail(where, "declared twice")
        names.add(name)
        form = r.get("json", True)
        if form not in (True, False, "custom"):
            fail(where, f"json {form!r}")
        is_json = form is True
        if not is_json and ({"unknown_keys", "surplus_elements", "json_name"} & set(r)):
            fail(where, "a record without a generated table has no key rules or JSON name")
        members, keys, rows = set(), set(), []
        lines += comment_lines(r["doc"], "") if "doc" in r else []
        lines.append(f"struct {name} {{")
        for f in r.get("fields", []):
            if "alias" in f:
                check_keys(where, f, {"alias", "of"})
                if not is_json:
                    fail(where, "a record without a JSON form has no aliases")
                if f.get("of") not in keys:
                    fail(where, f"alias {f['alias']!r} reads into {f.get('of')!r}, which is no earlier key")
                if f["alias"] in keys:
                    fail(where, f"alias {f['alias']!r} is also a key")
                keys.add(f["alias"])
                rows.append(table_row(name, f))
                continue
            if check_field(where, is_json, f, members, keys) is not None:
                rows.append(table_row(name, f))
            types_text.append(f["type"])
            lines += comment_lines(f["doc"], "  ") if "doc" in f else []
            lines.append(member_line(f))
        if is_json:
            unknown = r.get("unknown_keys", "refuse")
            surplus = r.get("surplus_elements", "trailing")
            if unknown not in UNKNOWN:
                fail(where, f"unknown_keys {unknown!r}")
            if surplus not in SURPLUS:
                fail(where, f"surplus_elements {surplus!r}")
            opts = [] if (unknown, surplus) == ("refuse", "trailing") else [UNKNOWN[unknown], SURPLUS[surplus]]
            tables.append((name, r.get("json_name", name), rows, opts))
        if r.get("equality", False) is True:
            lines.append(f"  bool operator==(const {name}&) const = default;")
        if form:
            lines.append("  static const json::RecordDesc& json_record();")
        lines += ["};", ""]

    std = sorted({h for t in types_text for pat, h in STD_HEADERS if pat in t})
    head = ["// Generated by tools/codegen/gen_records.py from " + src_name(src) + "; do not edit."]
    if "header_doc" in desc:
        head += comment_lines(desc["header_doc"], "")
    head += ["#pragma once", ""] + [f"#include {h}" for h in std]
    if desc.get("includes"):
        head += [""] + [f'#include "{h}"' for h in desc["includes"]]
    head.append("")
    declared = (["class EnumDesc;"] if enum_tables else []) + \
        (["class RecordDesc;"] if any(r.get("json", True) for r in records) else [])
    if declared:
        head += ["namespace vantrel::json {"] + declared + ["}", ""]
    head += [f"namespace {ns} {{", ""]
    write_if_changed(out_h, "\n".join(head + lines + [f"}}  // namespace {ns}", ""]))

    inc = ["// Generated by tools/codegen/gen_records.py from " + src_name(src) + "; do not edit.",
           "// Included inside the records' namespace, after sql/support/json/record.h.", ""]
    for name, values in enum_tables:
        inc.append(f"const json::EnumDesc& json_enum({name}) {{")
        inc.append(f'  static const json::EnumDesc d("{name}", {{' + ", ".join(f'"{v}"' for v in values) + "});")
        inc += ["  return d;", "}", ""]
    for name, json_name, rows, opts in tables:
        inc.append(f"const json::RecordDesc& {name}::json_record() {{")
        inc.append(f'  static const json::RecordDesc d("{json_name}", {{')
        inc += [f"    {row}," for row in rows]
        inc.append("  }" + "".join(", " + o for o in opts) + ");")
        inc += ["  return d;", "}", ""]
    write_if_changed(out_inc, "\n".join(inc))


def src_name(path):
    i = path.find("native/")
    return path[i:] if i >= 0 else path


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
