#!/usr/bin/env python3
"""Generates the boundary of the module vantrel._native from its description.

Usage: gen_module_table.py native/bindings/module.toml OUT.cpp OUT.pyi OUT_docs.h

OUT.cpp receives, for every function that is built, its function description,
its wrapper (argument binding and conversion through call.h and convert.h,
the lock policy, the guard, the result conversion) and its entry; then the
method records and the attribute list that module.cpp adds in order. OUT.pyi
is the type stub of the module, with a TypedDict for every JSON record and a
Protocol for every request read by attribute. OUT_docs.h holds the
docstrings of the module, its exception, its classes and their methods (the
hand-written class code takes them from there). Files are rewritten only when
their content changes. Any inconsistency stops the build with a message
naming the row. tools/codegen/gen_api_docs.py writes the reference pages of
docs/api from the same description.

Description format
------------------

[module]
    includes = ["path.h", ...]     headers the generated code needs
    doc = "one paragraph"          the module's docstring

[types."Python type"]              how a parameter of that type is read
    native = "C++ type"            what the reader gives
    read = "reader"                std::optional<native> reader(PyObject*) (convert.h)
    pass = "{}.texts"              the expression handed to the service ({} is the value)

[stub.aliases]
    Name = "Python type"           type aliases the stub declares first

[record.Name]                      a record of the requests and answers
    doc = "one paragraph"
    form = "attributes"            optional: read by attribute from any object
                                   (a Protocol in the stub); otherwise a JSON
                                   object (a TypedDict)
    unknown_keys = "skipped"       optional, for a request record: what a key that
                                   names no field does: "refused" (the default:
                                   an "unknown field" error), "reported" (named
                                   in the answer's warnings) or "skipped"
    fields = [[key, "Python type", presence, "meaning"], ...]
        presence: "required" (a request must give it) or "always" (an answer
        always has it), else the text that says what an absent key means or
        when the key is written (the key is NotRequired in the stub)

[[attribute]]                      one per module attribute, in attribute order
    kind = "function" | "exception" | "class" | "constant"
    name = "python_name"

  function:
    parameters = [{ name = "p", type = "Python type", default = "None" }, ...]
        every parameter can be given by position or by keyword; `default`
        (optional) is a Python literal: None, True or False
    result = "Python type"         what the function returns (for the stub)
    lock = "released" | "kept"     whether the service runs without the interpreter lock
    guard = false                  optional: run the service without the panic guard
    service = "ns::function"       optional: the C++ function called with the
                                   converted parameters, returning a value or a
                                   Result<value, std::string>; a row without it
                                   is not built yet and stays out of the module
    to_python = "converter"        PyObject* converter(const value&); default: a str
    doc = "one paragraph"          required once `service` is given
    request = "Python type"        optional: what the JSON text of the parameter
                                   request_json (or the bytes of payload) holds,
                                   in record names
    answer = "Python type"         optional: what the JSON text returned holds

  exception:
    base = "RuntimeError"          for the stub
    type = "cell"                  PyObject* cell(): the exception type (borrowed)
    doc = "one paragraph"          its docstring

  class:
    type = "cell"                  optional: PyObject* cell() giving the type object
                                   (borrowed); a class without it is not built yet
    doc = "one paragraph"
    constructor = [ parameters ]   optional, as a function's parameters
    [[attribute.method]]           optional, as a function row (doc required); the
                                   stub shows them; their C++ comes with the
                                   class itself and takes its docstring from
                                   OUT_docs.h

  constant:
    type = "int"                   for the stub
    value = 1                      an integer
"""
import keyword
import re
import sys
import tomllib

sys.path.insert(0, __import__("os").path.dirname(__file__))
from codegen_util import write_if_changed  # noqa: E402

# The attribute table of the module: a drift in these counts is a mistake in
# the description, not a new function.
EXPECTED_FUNCTIONS = 34
EXPECTED_ATTRIBUTES = 38
KINDS = {"function", "exception", "class", "constant"}
FUNCTION_KEYS = {"kind", "name", "parameters", "result", "lock", "guard", "service", "to_python", "doc", "request",
                 "answer"}
RECORD_KEYS = {"doc", "form", "fields", "unknown_keys"}
# Presence words of a record field that make the key required in the stub.
REQUIRED_PRESENCE = {"required", "always"}
DEFAULTS = {"None": "Py_None", "True": "Py_True", "False": "Py_False"}
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")


class DescriptionError(Exception):
    pass


def fail(where, message):
    raise DescriptionError(f"{where}: {message}")


def check_name(where, name):
    if not isinstance(name, str) or not IDENTIFIER.match(name) or keyword.iskeyword(name):
        fail(where, f"{name!r} is not a Python name")


def check_parameters(where, params, types, built):
    seen = set()
    has_default = False
    for p in params:
        unknown = set(p) - {"name", "type", "default"}
        if unknown:
            fail(where, f"parameter keys {sorted(unknown)} are not known")
        check_name(where, p.get("name"))
        if p["name"] in seen:
            fail(where, f"parameter {p['name']} is given twice")
        seen.add(p["name"])
        if not isinstance(p.get("type"), str):
            fail(where, f"parameter {p['name']} has no type")
        if "default" in p:
            if p["default"] not in DEFAULTS:
                fail(where, f"parameter {p['name']}: default {p['default']!r} is not None, True or False")
            has_default = True
        elif has_default:
            fail(where, f"parameter {p['name']} without a default follows one with a default")
        if built and p["type"] not in types:
            fail(where, f"parameter {p['name']}: type {p['type']!r} has no entry in [types]")


def check_function(where, row, types):
    unknown = set(row) - FUNCTION_KEYS
    if unknown:
        fail(where, f"keys {sorted(unknown)} are not known for a function")
    check_name(where, row.get("name"))
    built = "service" in row
    check_parameters(where, row.get("parameters", None) if "parameters" in row else fail(where, "no parameters"),
                     types, built)
    if not isinstance(row.get("result"), str):
        fail(where, "no result type")
    if row.get("lock") not in ("released", "kept"):
        fail(where, "lock must be 'released' or 'kept'")
    if "guard" in row and row["guard"] is not False:
        fail(where, "guard can only be set to false")
    for key in ("request", "answer"):
        if key in row and not isinstance(row[key], str):
            fail(where, f"{key} must be a Python type")
    if "request" in row and not any(p["type"] in ("str", "bytes") for p in row["parameters"]):
        fail(where, "a request needs a str or bytes parameter that carries it")
    if built:
        if not isinstance(row.get("doc"), str) or not row["doc"].strip():
            fail(where, "a built function needs its doc")
        if "to_python" not in row and row["result"] != "str":
            fail(where, f"result {row['result']!r} needs a to_python converter")
    else:
        for key in ("to_python", "guard"):
            if key in row:
                fail(where, f"{key} is given but the function has no service")


def load(path):
    with open(path, "rb") as f:
        data = tomllib.load(f)
    return check(data, path)


def check_records(records):
    for name, record in records.items():
        where = f"[record.{name}]"
        check_name(where, name)
        unknown = set(record) - RECORD_KEYS
        if unknown:
            fail(where, f"keys {sorted(unknown)} are not known for a record")
        if not isinstance(record.get("doc"), str) or not record["doc"].strip():
            fail(where, "a record needs its doc")
        if record.get("form", "json") not in ("json", "attributes"):
            fail(where, "form must be 'json' or 'attributes'")
        if record.get("unknown_keys", "refused") not in ("refused", "reported", "skipped"):
            fail(where, "unknown_keys must be 'refused', 'reported' or 'skipped'")
        seen = set()
        for field in record.get("fields", []):
            if (not isinstance(field, list) or len(field) != 4 or not all(isinstance(x, str) for x in field)
                    or not field[0] or not field[1] or not field[3].strip()):
                fail(where, f"field {field!r} is not [key, type, presence, meaning]")
            if field[0] in seen:
                fail(where, f"the key {field[0]} is given twice")
            seen.add(field[0])
            if record.get("form") == "attributes" and (not IDENTIFIER.match(field[0]) or keyword.iskeyword(field[0])):
                fail(where, f"{field[0]!r} is not a Python name")
        if not seen:
            fail(where, "a record needs fields")


def check(data, path):
    """The description itself, checked: every inconsistency raises."""
    types = data.get("types", {})
    check_records(data.get("record", {}))
    module = data.get("module", {})
    if not isinstance(module.get("doc"), str) or not module["doc"].strip():
        fail("[module]", "the module needs its doc")
    for name, t in types.items():
        if set(t) != {"native", "read", "pass"} or "{}" not in t["pass"]:
            fail(f"[types.{name!r}]", "needs native, read and pass (with {})")
    rows = data.get("attribute", [])
    names = set()
    for i, row in enumerate(rows, start=1):
        where = f"attribute {i} ({row.get('name', '?')})"
        kind = row.get("kind")
        if kind not in KINDS:
            fail(where, f"kind {kind!r} is not one of {sorted(KINDS)}")
        check_name(where, row.get("name"))
        if row["name"] in names:
            fail(where, "the name is given twice")
        names.add(row["name"])
        if kind == "function":
            check_function(where, row, types)
        elif kind == "exception":
            if set(row) != {"kind", "name", "base", "type", "doc"} or not row["doc"].strip():
                fail(where, "an exception has exactly base, type and doc")
        elif kind == "class":
            unknown = set(row) - {"kind", "name", "type", "doc", "constructor", "method"}
            if unknown:
                fail(where, f"keys {sorted(unknown)} are not known for a class")
            if "type" in row and not row.get("doc"):
                fail(where, "a built class needs its doc")
            if "constructor" in row:
                check_parameters(where + " constructor", row["constructor"], types, False)
            for m in row.get("method", []):
                check_function(f"{where} method {m.get('name', '?')}", dict(m, kind="function"), types)
                if "type" in row and not m.get("doc"):
                    fail(f"{where} method {m['name']}", "a method of a built class needs its doc")
        elif kind == "constant":
            if set(row) != {"kind", "name", "type", "value"} or not isinstance(row["value"], int):
                fail(where, "a constant has a type and an integer value")
    functions = [r for r in rows if r["kind"] == "function"]
    if len(functions) != EXPECTED_FUNCTIONS or len(rows) != EXPECTED_ATTRIBUTES:
        fail(path, f"{len(functions)} functions and {len(rows)} attributes, expected "
                   f"{EXPECTED_FUNCTIONS} and {EXPECTED_ATTRIBUTES}")
    return data


def is_built(row):
    if row["kind"] == "function":
        return "service" in row
    if row["kind"] == "class":
        return "type" in row
    return True


def wrapped(doc, width=76):
    """The paragraph's words in lines of at most `width` characters."""
    lines, line = [], ""
    for w in doc.split():
        if line and len(line) + 1 + len(w) > width:
            lines.append(line)
            line = w
        else:
            line = f"{line} {w}" if line else w
    lines.append(line)
    return lines


def text_signature(row, leading=()):
    parts = list(leading)
    for p in row["parameters"]:
        parts.append(p["name"] + ("=" + p["default"] if "default" in p else ""))
    return f"{row['name']}({', '.join(parts)})"


def json_note(row, page):
    """The sentence that names the records of a function's JSON request and
    answer, or None."""
    parts = []
    if "request" in row:
        carrier = next(p["name"] for p in row["parameters"] if p["type"] in ("str", "bytes"))
        parts.append(f"{carrier} holds {row['request']}")
    if "answer" in row:
        parts.append(f"the answer {row['answer']}")
    if not parts:
        return None
    return (f"JSON: {' and '.join(parts)} (the TypedDicts of vantrel/_native.pyi; reference and example: "
            f"docs/api/{page}.md).")


def doc_text(row, page=None):
    """The docstring's text: the description's paragraph and the note on the
    JSON records, each wrapped."""
    lines = wrapped(row["doc"])
    note = json_note(row, page or row["name"])
    if note:
        lines += [""] + wrapped(note)
    return "\n".join(lines)


def c_string(text):
    out = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    if not out.isascii():
        fail("doc", "docstrings are ASCII")
    return f'"{out}"'


def docstring(row):
    return f"{text_signature(row)}\n--\n\n" + doc_text(row)


def docs_header(data):
    """The docstrings the hand-written code takes: the module's, the
    exception's, and each class's and method's with its text signature."""
    out = ["// Generated by tools/codegen/gen_module_table.py from native/bindings/module.toml: do not edit.",
           "// The docstrings of the module, its exception, its classes and their methods.",
           "#pragma once",
           "",
           "namespace vantrel::py::docs {",
           "",
           f"inline constexpr char kModule[] = {c_string(chr(10).join(wrapped(data['module']['doc'])))};"]
    for row in data["attribute"]:
        if row["kind"] == "exception":
            out.append(f"inline constexpr char k{row['name']}[] = {c_string(chr(10).join(wrapped(row['doc'])))};")
        elif row["kind"] == "class" and is_built(row):
            ctor = dict(name=row["name"], parameters=row.get("constructor", []), doc=row["doc"])
            out.append(f"inline constexpr char k{row['name']}[] = {c_string(docstring(ctor))};")
            for m in row.get("method", []):
                page = f"{row['name']}"
                text = f"{text_signature(m, ['$self'])}\n--\n\n" + doc_text(m, page)
                out.append(f"inline constexpr char k{row['name']}_{m['name']}[] = {c_string(text)};")
    out += ["", "}  // namespace vantrel::py::docs"]
    return "\n".join(out) + "\n"


def wrapper_lines(row, types):
    name = row["name"]
    params = row["parameters"]
    lines = []
    names = ", ".join(f'"{p["name"]}"' for p in params)
    required = sum(1 for p in params if "default" not in p)
    if params:
        lines.append(f"const FunctionDescription k_{name}{{\"{name}\", {{{names}}}, nullptr, {required}}};")
        lines.append("")
    if params:
        lines.append(f"Outcome {name}_wrapper(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {{")
        lines.append(f"  PyObject* bound[{len(params)}];")
        lines.append(f"  if (!bind_arguments(k_{name}, args, nargs, kwnames, bound)) return Outcome::python_error();")
    else:
        # No arguments: the interpreter refuses any before the entry runs.
        lines.append(f"Outcome {name}_wrapper(PyObject*) {{")
    passed = []
    for i, p in enumerate(params):
        t = types[p["type"]]
        value = f"bound[{i}]"
        if "default" in p:
            value = f"(bound[{i}] != nullptr ? bound[{i}] : {DEFAULTS[p['default']]})"
        lines.append(f"  auto a{i} = argument({value}, \"{p['name']}\", {t['read']});")
        lines.append(f"  if (!a{i}) return Outcome::python_error();")
        passed.append(t["pass"].replace("{}.", f"a{i}->") if t["pass"].startswith("{}.")
                      else t["pass"].replace("{}", f"*a{i}"))
    lock = "Lock::Released" if row["lock"] == "released" else "Lock::Kept"
    guard = "Guard::Off" if row.get("guard") is False else "Guard::On"
    convert = row.get("to_python", "text_to_python")
    lines.append(f"  return run_call<{lock}, {guard}>(")
    lines.append(f"      [&] {{ return {row['service']}({', '.join(passed)}); }}, {convert});")
    lines.append("}")
    lines.append("")
    if params:
        # Not noexcept: the thread-ending unwind of pthread_exit passes
        # through the entries (see GilRelease in native/bindings/gil.h).
        lines.append(f"PyObject* {name}_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, "
                     "PyObject* kwnames) {")
        lines.append(f"  return fastcall_entry<{name}_wrapper>(self, args, nargs, kwnames);")
    else:
        lines.append(f"PyObject* {name}_entry(PyObject* self, PyObject* unused) {{")
        lines.append(f"  return noargs_entry<{name}_wrapper>(self, unused);")
    lines.append("}")
    lines.append("")
    return lines


def cpp(data):
    rows = data["attribute"]
    types = data.get("types", {})
    built = [r for r in rows if r["kind"] == "function" and is_built(r)]
    out = ["// Generated by tools/codegen/gen_module_table.py from native/bindings/module.toml: do not edit.",
           '#include "native/bindings/call.h"',
           '#include "native/bindings/convert.h"',
           '#include "native/bindings/module_functions.h"']
    out += [f'#include "{h}"' for h in data.get("module", {}).get("includes", [])]
    out += ["", "namespace vantrel::py {", "", "namespace {", ""]
    for row in built:
        out += wrapper_lines(row, types)
    out.append("#define VANTREL_ENTRY(entry) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entry))")
    out.append("// The method records live as long as the process: the function objects point at them.")
    out.append("PyMethodDef kMethods[] = {")
    for row in built:
        flags = "METH_NOARGS" if not row["parameters"] else "METH_FASTCALL | METH_KEYWORDS"
        entry = f"VANTREL_ENTRY({row['name']}_entry)"
        out.append(f'    {{"{row["name"]}", {entry}, {flags},')
        out.append(f"     {c_string(docstring(row))}}},")
    out.append("    {nullptr, nullptr, 0, nullptr},")
    out.append("};")
    out.append("#undef VANTREL_ENTRY")
    out.append("")
    out.append("const ModuleAttribute kAttributes[] = {")
    method = 0
    for row in rows:
        if not is_built(row):
            continue
        kind = row["kind"]
        if kind == "function":
            out.append(f'    {{AttributeKind::Function, "{row["name"]}", &kMethods[{method}], nullptr, 0}},')
            method += 1
        elif kind in ("exception", "class"):
            kind_name = "Exception" if kind == "exception" else "Class"
            out.append(f'    {{AttributeKind::{kind_name}, "{row["name"]}", nullptr, &{row["type"]}, 0}},')
        else:
            out.append(f'    {{AttributeKind::Constant, "{row["name"]}", nullptr, nullptr, {row["value"]}}},')
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const ModuleAttribute* module_attributes(std::size_t* count) {")
    out.append("  *count = sizeof kAttributes / sizeof kAttributes[0];")
    out.append("  return kAttributes;")
    out.append("}")
    out.append("")
    out.append("}  // namespace vantrel::py")
    return "\n".join(out) + "\n"


def stub_parameters(params, leading=()):
    parts = list(leading)
    for p in params:
        parts.append(f"{p['name']}: {p['type']}" + (f" = {p['default']}" if "default" in p else ""))
    return ", ".join(parts)


def stub_docstring(text, indent):
    body = "\n".join((indent + ln) if ln else "" for ln in text.split("\n"))
    return f'{indent}"""\n{body}\n{indent}"""'


# Names a type in the stub may use besides its own aliases and records.
STUB_NAMES = {"None", "bool", "int", "float", "str", "bytes", "object", "list", "dict", "tuple", "Sequence", "Literal"}


def check_stub_types(rows, aliases, records):
    # The module's own classes may be named too.
    known = STUB_NAMES | set(aliases) | set(records) | {r["name"] for r in rows if r["kind"] == "class"}
    typed = []
    for row in rows:
        if row["kind"] == "function":
            typed.append((row["name"], row))
        for m in row.get("method", []):
            typed.append((f"{row['name']}.{m['name']}", m))
    texts = [(name, p["type"]) for name, r in typed for p in r["parameters"]]
    texts += [(name, r["result"]) for name, r in typed]
    texts += [(name, r[key]) for name, r in typed for key in ("request", "answer") if key in r]
    texts += [("[stub.aliases]", v) for v in aliases.values()]
    texts += [(f"[record.{n}]", f[1]) for n, r in records.items() for f in r["fields"]]
    for where, text in texts:
        # The words of Literal["..."] values are no names.
        for word in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", re.sub(r'"[^"]*"', "", text)):
            if word not in known:
                fail(where, f"type {text!r}: {word} is neither a builtin nor a [stub.aliases] or [record] name")


def stub_record(name, record):
    """A TypedDict for a JSON record, a Protocol for one read by attribute."""
    fields = record["fields"]
    doc = "\n".join(wrapped(record["doc"]))
    if record.get("form") == "attributes":
        out = [f"class {name}(Protocol):", stub_docstring(doc, "    ")]
        for key, type_, _, _ in fields:
            out += ["    @property", f"    def {key}(self) -> {type_}: ..."]
        return out
    def annotation(field):
        return field[1] if field[2] in REQUIRED_PRESENCE else f"NotRequired[{field[1]}]"
    if all(IDENTIFIER.match(f[0]) and not keyword.iskeyword(f[0]) for f in fields):
        out = [f"class {name}(TypedDict):", stub_docstring(doc, "    ")]
        out += [f"    {f[0]}: {annotation(f)}" for f in fields]
        return out
    items = ", ".join(f'"{f[0]}": {annotation(f)}' for f in fields)
    return [f'{name} = TypedDict("{name}", {{{items}}})']


def stub(data):
    rows = [r for r in data["attribute"] if is_built(r)]
    records = data.get("record", {})
    check_stub_types(rows, data.get("stub", {}).get("aliases", {}), records)
    out = ['"""Type stub of vantrel._native, generated from native/bindings/module.toml.',
           "",
           "The TypedDicts and Protocols below exist for type checkers only (import them",
           "under `if TYPE_CHECKING:`): a TypedDict is the shape of a JSON request or",
           "answer, a Protocol the attributes a request object read by attribute needs.",
           '"""',
           "from collections.abc import Sequence",
           "from typing import Final, Literal, NotRequired, Protocol, TypeAlias, TypedDict",
           ""]
    aliases = data.get("stub", {}).get("aliases", {})
    for name, value in aliases.items():
        check_name("[stub.aliases]", name)
        out.append(f"{name}: TypeAlias = {value}")
    for name, record in records.items():
        out.append("")
        out += stub_record(name, record)
    out.append("")
    out.append("__all__ = [")
    out += [f'    "{r["name"]}",' for r in rows]
    out.append("]")
    for row in rows:
        out.append("")
        kind = row["kind"]
        if kind == "function":
            out.append(f"def {row['name']}({stub_parameters(row['parameters'])}) -> {row['result']}:")
            out.append(stub_docstring(doc_text(row), "    "))
        elif kind == "exception":
            out.append(f"class {row['name']}({row['base']}):")
            out.append(stub_docstring("\n".join(wrapped(row["doc"])), "    "))
        elif kind == "class":
            out.append(f"class {row['name']}:")
            out.append(stub_docstring("\n".join(wrapped(row["doc"])), "    "))
            if "constructor" in row:
                out.append(f"    def __init__({stub_parameters(row['constructor'], ['self'])}) -> None: ...")
            for m in row.get("method", []):
                out.append(f"    def {m['name']}({stub_parameters(m['parameters'], ['self'])}) -> {m['result']}:")
                out.append(stub_docstring(doc_text(m, row["name"]), "        "))
        else:
            out.append(f"{row['name']}: Final[{row['type']}]")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 5:
        raise SystemExit(__doc__.split("\n\n")[1])
    try:
        data = load(argv[1])
        write_if_changed(argv[2], cpp(data))
        write_if_changed(argv[3], stub(data))
        write_if_changed(argv[4], docs_header(data))
    except DescriptionError as e:
        raise SystemExit(f"{argv[1]}: {e}")


if __name__ == "__main__":
    main(sys.argv)
