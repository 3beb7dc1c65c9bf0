#!/usr/bin/env python3
"""Generates the boundary of the module vantrel._native from its description.

Usage: gen_module_table.py native/bindings/module.toml OUT.cpp OUT.pyi

OUT.cpp receives, for every function that is built, its function description,
its wrapper (argument binding and conversion through call.h and convert.h,
the lock policy, the guard, the result conversion) and its entry; then the
method records and the attribute list that module.cpp adds in order. OUT.pyi
is the type stub of the module. Files are rewritten only when their content
changes. Any inconsistency stops the build with a message naming the row.

Description format
------------------

[module]
    includes = ["path.h", ...]     headers the generated code needs

[types."Python type"]              how a parameter of that type is read
    native = "C++ type"            what the reader gives
    read = "reader"                std::optional<native> reader(PyObject*) (convert.h)
    pass = "{}.texts"              the expression handed to the service ({} is the value)

[stub.aliases]
    Name = "Python type"           type aliases the stub declares first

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

  exception:
    base = "RuntimeError"          for the stub
    type = "cell"                  PyObject* cell(): the exception type (borrowed)

  class:
    type = "cell"                  optional: PyObject* cell() giving the type object
                                   (borrowed); a class without it is not built yet
    doc = "one paragraph"
    constructor = [ parameters ]   optional, as a function's parameters
    [[attribute.method]]           optional, as a function row; the stub shows
                                   them; their C++ comes with the class itself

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
FUNCTION_KEYS = {"kind", "name", "parameters", "result", "lock", "guard", "service", "to_python", "doc"}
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


def check(data, path):
    """The description itself, checked: every inconsistency raises."""
    types = data.get("types", {})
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
            if set(row) != {"kind", "name", "base", "type"}:
                fail(where, "an exception has exactly base and type")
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


def text_signature(row):
    parts = []
    for p in row["parameters"]:
        parts.append(p["name"] + ("=" + p["default"] if "default" in p else ""))
    return f"{row['name']}({', '.join(parts)})"


def c_string(text):
    out = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    if not out.isascii():
        fail("doc", "docstrings are ASCII")
    return f'"{out}"'


def docstring(row):
    return f"{text_signature(row)}\n--\n\n" + "\n".join(wrapped(row["doc"]))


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


def stub_docstring(doc, indent):
    body = "\n".join(indent + ln for ln in wrapped(doc))
    return f'{indent}"""\n{body}\n{indent}"""'


# Names a type in the stub may use besides its own aliases.
STUB_NAMES = {"None", "bool", "int", "float", "str", "bytes", "object", "list", "dict", "tuple", "Sequence"}


def check_stub_types(rows, aliases):
    # The module's own classes may be named too.
    known = STUB_NAMES | set(aliases) | {r["name"] for r in rows if r["kind"] == "class"}
    typed = []
    for row in rows:
        if row["kind"] == "function":
            typed.append((row["name"], row))
        for m in row.get("method", []):
            typed.append((f"{row['name']}.{m['name']}", m))
    texts = [(name, p["type"]) for name, r in typed for p in r["parameters"]]
    texts += [(name, r["result"]) for name, r in typed]
    texts += [("[stub.aliases]", v) for v in aliases.values()]
    for where, text in texts:
        for word in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text):
            if word not in known:
                fail(where, f"type {text!r}: {word} is neither a builtin nor a [stub.aliases] name")


def stub(data):
    rows = [r for r in data["attribute"] if is_built(r)]
    check_stub_types(rows, data.get("stub", {}).get("aliases", {}))
    out = ['"""Type stub of vantrel._native, generated from native/bindings/module.toml."""',
           "from collections.abc import Sequence",
           "from typing import Final, TypeAlias",
           ""]
    aliases = data.get("stub", {}).get("aliases", {})
    for name, value in aliases.items():
        check_name("[stub.aliases]", name)
        out.append(f"{name}: TypeAlias = {value}")
    out.append("")
    out.append("__all__ = [")
    out += [f'    "{r["name"]}",' for r in rows]
    out.append("]")
    for row in rows:
        out.append("")
        kind = row["kind"]
        if kind == "function":
            out.append(f"def {row['name']}({stub_parameters(row['parameters'])}) -> {row['result']}:")
            out.append(stub_docstring(row["doc"], "    "))
        elif kind == "exception":
            out.append(f"class {row['name']}({row['base']}): ...")
        elif kind == "class":
            out.append(f"class {row['name']}:")
            out.append(stub_docstring(row["doc"], "    "))
            if "constructor" in row:
                out.append(f"    def __init__({stub_parameters(row['constructor'], ['self'])}) -> None: ...")
            for m in row.get("method", []):
                out.append(f"    def {m['name']}({stub_parameters(m['parameters'], ['self'])}) -> {m['result']}:")
                out.append(stub_docstring(m["doc"], "        "))
        else:
            out.append(f"{row['name']}: Final[{row['type']}]")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__.split("\n\n")[1])
    try:
        data = load(argv[1])
        write_if_changed(argv[2], cpp(data))
        write_if_changed(argv[3], stub(data))
    except DescriptionError as e:
        raise SystemExit(f"{argv[1]}: {e}")


if __name__ == "__main__":
    main(sys.argv)
