#!/usr/bin/env python3
"""Writes the reference pages of vantrel._native (docs/api) from the module's
description (native/bindings/module.toml: the functions, classes and the
records of their JSON requests and answers) and the examples beside the pages
(docs/api/examples/<name>.json).

Usage: gen_api_docs.py [--check]

Run from anywhere; it writes docs/api/*.md of the checkout it lies in, or with
--check only says which pages differ (tests/test_api_docs.py does the same
and also runs every example).

An example file holds {"about": "...", "steps": [step, ...]}; a step is
{"call": "function" | "Class" | "name.method", "arguments": {parameter: value},
"answer": value, "as": "name", "varies": ["/json/pointer", ...],
"duckdb": {"sql": "/json/pointer", "rows": [[...], ...]}}:
arguments are given as JSON values and converted by the parameter's type (a
JSON request as the object it is, a tuple as an array, a request read by
attribute as an object of its attributes); "answer" is what the call returns,
with tuples as arrays and a JSON answer as its value; "as" names an instance a
constructor step makes; "varies" lists the places of the answer that differ
from run to run (times), compared by type only; "duckdb" names the SQL of the
answer that, run in DuckDB, returns those rows (tests/test_api_docs.py runs it).
"""
import ast
import copy
import json
import pathlib
import pprint
import sys
import types

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import gen_module_table as gen  # noqa: E402
from codegen_util import write_if_changed  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
DESCRIPTION = ROOT / "native" / "bindings" / "module.toml"
PAGES = ROOT / "docs" / "api"
EXAMPLES = PAGES / "examples"


def load():
    return gen.load(str(DESCRIPTION))


# --- types -----------------------------------------------------------------

def parse_type(text):
    return ast.parse(text, mode="eval").body


class Types:
    """The Python types of the description: aliases expanded, records known."""

    def __init__(self, data):
        self.aliases = {k: parse_type(v) for k, v in data.get("stub", {}).get("aliases", {}).items()}
        self.records = data.get("record", {})

    def resolve(self, node):
        while isinstance(node, ast.Name) and node.id in self.aliases:
            node = self.aliases[node.id]
        return node

    def branches(self, node):
        node = self.resolve(node)
        if isinstance(node, ast.BinOp) and isinstance(node.op, ast.BitOr):
            return self.branches(node.left) + self.branches(node.right)
        return [node]

    def records_in(self, text):
        """The records a type names, directly or through other records, in the
        order met (each once)."""
        seen = []

        def visit(node):
            for sub in ast.walk(self.resolve(node)):
                if isinstance(sub, ast.Name):
                    if sub.id in self.aliases and sub is not node:
                        visit(sub)
                    elif sub.id in self.records and sub.id not in seen:
                        seen.append(sub.id)
                        for field in self.records[sub.id]["fields"]:
                            visit(parse_type(field[1]))

        visit(parse_type(text))
        return seen

    # Python values of a call from the JSON values of an example.
    def to_python(self, value, node):
        node = self.resolve(node)
        if isinstance(node, ast.BinOp):
            if value is None:
                return None
            return self.to_python(value, next(b for b in self.branches(node) if not is_none(b)))
        if isinstance(node, ast.Name) and node.id in self.records:
            record = self.records[node.id]
            fields = {f[0]: parse_type(f[1]) for f in record["fields"]}
            converted = {k: self.to_python(v, fields[k]) if k in fields else v for k, v in value.items()}
            return types.SimpleNamespace(**converted) if record.get("form") == "attributes" else converted
        if isinstance(node, ast.Subscript):
            outer = ast.unparse(node.value)
            args = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
            if outer == "tuple":
                return tuple(self.to_python(v, a) for v, a in zip(value, args))
            if outer in ("list", "Sequence"):
                return [self.to_python(v, args[0]) for v in value]
            if outer == "dict":
                return {k: self.to_python(v, args[1]) for k, v in value.items()}
        return value

    def problems(self, value, node, path="", probe=None):
        """How a JSON value departs from a type: a list of texts, empty when
        it conforms."""
        node = self.resolve(node)
        if isinstance(node, ast.BinOp):
            found = [self.problems(value, b, path) for b in self.branches(node)]
            return [] if any(not f for f in found) else min(found, key=len)
        if isinstance(node, ast.Constant) and node.value is None:
            return [] if value is None else [f"{path or '/'}: {value!r} is not null"]
        if isinstance(node, ast.Name):
            name = node.id
            if name in self.records:
                return self.record_problems(value, name, path)
            ok = {"str": lambda v: isinstance(v, str), "bool": lambda v: isinstance(v, bool),
                  "int": lambda v: isinstance(v, int) and not isinstance(v, bool),
                  "float": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
                  "object": lambda v: True, "bytes": lambda v: isinstance(v, bytes)}[name]
            return [] if ok(value) else [f"{path or '/'}: {value!r} is not {name}"]
        outer = ast.unparse(node.value)
        args = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
        if outer == "Literal":
            allowed = [a.value for a in args]
            return [] if value in allowed else [f"{path or '/'}: {value!r} is not one of {allowed}"]
        if outer in ("list", "Sequence", "tuple"):
            if not isinstance(value, list):
                return [f"{path or '/'}: {value!r} is not an array"]
            if outer == "tuple":
                if len(value) != len(args):
                    return [f"{path or '/'}: {len(value)} items, not {len(args)}"]
                return [p for i, (v, a) in enumerate(zip(value, args)) for p in self.problems(v, a, f"{path}/{i}")]
            return [p for i, v in enumerate(value) for p in self.problems(v, args[0], f"{path}/{i}")]
        if outer == "dict":
            if not isinstance(value, dict):
                return [f"{path or '/'}: {value!r} is not an object"]
            return [p for k, v in value.items() for p in self.problems(v, args[1], f"{path}/{k}")]
        raise ValueError(f"type {ast.unparse(node)} is not understood")

    def record_problems(self, value, name, path):
        if not isinstance(value, dict):
            return [f"{path or '/'}: {value!r} is not a {name} object"]
        fields = {f[0]: f for f in self.records[name]["fields"]}
        found = [f"{path}/{k}: {name} has no key {k}" for k in value if k not in fields]
        found += [f"{path or '/'}: {name} lacks {k}" for k, f in fields.items()
                  if f[2] in gen.REQUIRED_PRESENCE and k not in value]
        for k, v in value.items():
            if k in fields:
                found += self.problems(v, parse_type(fields[k][1]), f"{path}/{k}")
        return found


def is_none(node):
    return isinstance(node, ast.Constant) and node.value is None


# --- the attributes of the description -----------------------------------

def callables(data):
    """name -> (row, class row or None) for every function, class and method
    that is built."""
    out = {}
    for row in data["attribute"]:
        if not gen.is_built(row):
            continue
        if row["kind"] == "function":
            out[row["name"]] = (row, None)
        elif row["kind"] == "class":
            out[row["name"]] = (dict(name=row["name"], parameters=row.get("constructor", []), doc=row["doc"]), row)
            for m in row.get("method", []):
                out[f"{row['name']}.{m['name']}"] = (m, row)
    return out


def carrier(row):
    """The parameter that carries a JSON request, or None."""
    if "request" not in row:
        return None
    return next(p for p in row["parameters"] if p["type"] in ("str", "bytes"))


def call_arguments(row, arguments, kinds):
    """The Python arguments of an example step, in parameter order."""
    out = []
    json_param = carrier(row)
    for p in row["parameters"]:
        value = arguments[p["name"]]
        if json_param is p:
            text = json.dumps(value)
            out.append(text.encode() if p["type"] == "bytes" else text)
        else:
            out.append(kinds.to_python(value, parse_type(p["type"])))
    return out


def plain(value):
    """A returned value as JSON values: tuples as lists."""
    if isinstance(value, (tuple, list)):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return value


def returned(row, result):
    """What a call returned, as the example's answer states it."""
    if "answer" in row and isinstance(result, (str, bytes)):
        return json.loads(result)
    return plain(result)


def without_varying(value, varies):
    """The value with each varying place replaced by the name of its type."""
    value = copy.deepcopy(value)
    for pointer in varies:
        parts = pointer.strip("/").split("/")
        holder = value
        for part in parts[:-1]:
            holder = holder[int(part)] if isinstance(holder, list) else holder[part]
        last = int(parts[-1]) if isinstance(holder, list) else parts[-1]
        holder[last] = type(holder[last]).__name__
    return value


def described_call(call, instances):
    """The name under which callables() knows a step's call: a method of an
    instance an earlier step named is known as Class.method."""
    if "." not in call:
        return call
    owner, method = call.split(".", 1)
    return f"{instances.get(owner, owner)}.{method}"


def instance_classes(steps, rows):
    """The class of each instance the steps name with "as": the class a
    constructor makes, or the result type of the method that made it."""
    instances = {}
    for step in steps:
        if "as" in step:
            call = step["call"]
            instances[step["as"]] = call if "." not in call else rows[described_call(call, instances)][0]["result"]
    return instances


def load_example(name):
    path = EXAMPLES / f"{name}.json"
    return json.loads(path.read_text(encoding="utf-8")) if path.is_file() else None


def page_name(name):
    return name.split(".")[0]


# --- pages ------------------------------------------------------------------

def code_type(text):
    return f"`{text}`"


def record_tables(kinds, names, request_side):
    out = []
    for name in names:
        record = kinds.records[name]
        out += [f"### {name}", "", " ".join(record["doc"].split()), ""]
        if record.get("form") == "attributes":
            out += ["Read by attribute from any object (a `dict` is not read by key).", ""]
        elif request_side and record.get("unknown_keys", "refused") != "refused":
            out += [UNKNOWN_KEYS[record["unknown_keys"]], ""]
        head = "when absent" if request_side else "written"
        out += [f"| key | type | {head} | meaning |", "|---|---|---|---|"]
        for key, type_, presence, meaning in record["fields"]:
            cell = {"required": "required", "always": "always"}.get(presence, presence)
            out.append(f"| `{key}` | {escape(code_type(type_))} | {escape(cell)} | {escape(meaning)} |")
        out.append("")
    return out


# What a record does with a key it does not know, when it does not refuse it.
UNKNOWN_KEYS = {
    "skipped": "A key that is not listed is skipped without notice: check the spelling.",
    "reported": "A key that is not listed is skipped and named in the answer's warnings.",
}


def escape(text):
    return " ".join(text.split()).replace("|", "\\|")


def python_literal(value):
    return pprint.pformat(value, width=100, sort_dicts=False)


def example_lines(data, kinds, name, example):
    rows = callables(data)
    out = ["## Example", ""]
    if example.get("about"):
        out += [" ".join(example["about"].split()), ""]
    uses_json = any("request" in rows[described_call(st["call"], instance_classes(example["steps"], rows))][0]
                    or "answer" in rows[described_call(st["call"], instance_classes(example["steps"], rows))][0]
                    for st in example["steps"])
    code = ["```python"] + (["import json"] if uses_json else []) + ["import vantrel._native as native", ""]
    answers = []
    instances = instance_classes(example["steps"], rows)
    for step in example["steps"]:
        call = step["call"]
        row, _ = rows[described_call(call, instances)]
        json_param = carrier(row)
        shown = []
        for p in row["parameters"]:
            value = step["arguments"][p["name"]]
            if json_param is p:
                code.append(f"{p['name'].removesuffix('_json')} = {python_literal(value)}")
                shown.append(f"json.dumps({p['name'].removesuffix('_json')})" +
                             (".encode()" if p["type"] == "bytes" else ""))
            else:
                shown.append(python_literal(kinds.to_python(value, parse_type(p["type"]))))
        text = f"{call if '.' in call else 'native.' + call}({', '.join(shown)})"
        if "as" in step:
            code.append(f"{step['as']} = {text}")
        elif "answer" in row:
            code.append(f"answer = json.loads({text})")
        else:
            code.append(f"answer = {text}")
        if "answer" in step:
            answers.append((call, row, step))
        code.append("")
    if code[-1] == "":
        code.pop()
    out += code + ["```", ""]
    for call, row, step in answers:
        label = f"`{call}` answers" if len(answers) > 1 else "The answer"
        if "answer" in row:
            out += [f"{label} (as JSON):", "", "```json", json.dumps(step["answer"], indent=2, ensure_ascii=False), "```", ""]
        else:
            out += [f"{label}:", "", "```python", python_literal(from_example(kinds, row, step["answer"])), "```", ""]
        if step.get("varies"):
            out += ["The values at " + ", ".join(f"`{v}`" for v in step["varies"]) + " differ from run to run.", ""]
        if step.get("duckdb"):
            out += [f"Run in DuckDB, the SQL at `{step['duckdb']['sql']}` returns "
                    + ", ".join(repr(tuple(r)) for r in step["duckdb"]["rows"]) + ".", ""]
    return out


def from_example(kinds, row, answer):
    """An example's answer as the Python value the function returns."""
    try:
        return kinds.to_python(answer, parse_type(row["result"]))
    except (StopIteration, AttributeError, TypeError):
        return answer


def signature(row, leading=()):
    params = list(leading) + [f"{p['name']}: {p['type']}" for p in row["parameters"]]
    return f"{row['name']}({', '.join(params)})"


def function_page(data, kinds, row, example):
    name = row["name"]
    out = [f"# {name}", "", f"`{signature(row)} -> {row['result']}`", "", " ".join(row["doc"].split()), ""]
    out += request_answer_sections(kinds, row, name)
    if example:
        out += example_lines(data, kinds, name, example)
    return out


def request_answer_sections(kinds, row, title, level="##"):
    out = []
    attribute_records = [r for p in row["parameters"] for r in kinds.records_in(p["type"])
                         if kinds.records[r].get("form") == "attributes"]
    if "request" in row:
        param = carrier(row)
        out += [f"{level} Request", "",
                f"`{param['name']}` is the JSON text ({'UTF-8 bytes' if param['type'] == 'bytes' else 'a str'})"
                f" of `{row['request']}`. A key that is not listed is refused with \"unknown field\" unless the "
                "record says otherwise; `null` is accepted only where the type allows `None`.", ""]
        out += record_tables(kinds, kinds.records_in(row["request"]), True)
    elif attribute_records:
        out += [f"{level} Request", ""]
        out += record_tables(kinds, attribute_records, True)
    if "answer" in row:
        out += [f"{level} Answer", "", f"The JSON text of `{row['answer']}`.", ""]
        shown = set(kinds.records_in(row.get("request", "None")))
        fresh = [r for r in kinds.records_in(row["answer"]) if r not in shown]
        out += record_tables(kinds, fresh, False)
        if len(fresh) < len(kinds.records_in(row["answer"])):
            out += ["(Records already shown under Request are not repeated.)", ""]
    return out


def class_page(data, kinds, row, example):
    name = row["name"]
    ctor = [f"{p['name']}: {p['type']}" for p in row.get("constructor", [])]
    out = [f"# {name}", "", f"`{name}({', '.join(ctor)})`", "", " ".join(row["doc"].split()), ""]
    for p in row.get("constructor", []):
        names = kinds.records_in(p["type"])
        out += record_tables(kinds, [n for n in names if kinds.records[n].get("form") == "attributes"], True)
    out += ["## Methods", ""]
    for m in row.get("method", []):
        out += [f"### {m['name']}", "", f"`{signature(m, ['self'])} -> {m['result']}`", "",
                " ".join(m["doc"].split()), ""]
        if "request" in m or "answer" in m:
            sections = request_answer_sections(kinds, m, m["name"], "####")
            out += [line.replace("### ", "##### ", 1) if line.startswith("### ") else line for line in sections]
    if example:
        out += example_lines(data, kinds, name, example)
    return out


def first_sentence(text):
    text = " ".join(text.split())
    end = text.find(". ")
    return text if end < 0 else text[:end + 1]


def index_page(data):
    out = ["# vantrel._native reference", "",
           "Generated by tools/codegen/gen_api_docs.py from native/bindings/module.toml and the examples in "
           "docs/api/examples (tests/test_api_docs.py runs every example and checks that these pages are current).",
           "", " ".join(data["module"]["doc"].split()), "",
           "How to write a project's models, tests and rules configuration: [the guide](../guide.md).", "",
           "## Using the JSON functions with a type checker", "",
           "The type stub `vantrel/_native.pyi` declares every request and answer record as a `TypedDict` (and the "
           "requests read by attribute as a `Protocol`). They exist for type checkers only:", "",
           "```python", "import json", "from typing import TYPE_CHECKING", "", "import vantrel._native as native", "",
           "if TYPE_CHECKING:", "    from vantrel._native import LintRequest, LintResponse", "",
           'request: "LintRequest" = {"version": 1, "sql": "SELECT 1", "dialect": "duckdb"}',
           'answer: "LintResponse" = json.loads(native.lint_sql_json(json.dumps(request)))', "```", "",
           "mypy then reports a misspelled or missing key, or a value of the wrong type, in the request, and a key "
           "the answer does not have.", "",
           "## Errors", "",
           "- `TypeError`: an argument of the wrong type, or a wrong number of arguments; the message names the "
           "parameter (\"argument 'request_json': ...\").",
           "- `ValueError`: the service refused the request; its one argument is the message (for a JSON request "
           "that cannot be read, the reader's message with its line and column).",
           "- `NativeCompilerError` (a `RuntimeError`): a defect inside the module.", "",
           "## Functions", ""]
    for row in data["attribute"]:
        if row["kind"] == "function" and gen.is_built(row):
            out.append(f"- [`{row['name']}`]({row['name']}.md): {escape(first_sentence(row['doc']))}")
    out += ["", "## Classes", ""]
    for row in data["attribute"]:
        if row["kind"] == "class" and gen.is_built(row):
            out.append(f"- [`{row['name']}`]({row['name']}.md): {escape(first_sentence(row['doc']))}")
    out += ["", "## Other attributes", ""]
    for row in data["attribute"]:
        if row["kind"] == "exception":
            out.append(f"- `{row['name']}` ({row['base']}): {escape(row['doc'])}")
        elif row["kind"] == "constant":
            out.append(f"- `{row['name']}`: the integer {row['value']}.")
    return out


def pages(data):
    """file name -> text of every page."""
    kinds = Types(data)
    out = {"README.md": index_page(data)}
    for row in data["attribute"]:
        if not gen.is_built(row):
            continue
        if row["kind"] == "function":
            out[f"{row['name']}.md"] = function_page(data, kinds, row, load_example(row["name"]))
        elif row["kind"] == "class":
            out[f"{row['name']}.md"] = class_page(data, kinds, row, load_example(row["name"]))
    return {k: "\n".join(v).rstrip("\n") + "\n" for k, v in out.items()}


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        raise SystemExit(__doc__.split("\n\n")[1])
    stale = []
    for name, text in pages(load()).items():
        path = PAGES / name
        if check:
            if not path.is_file() or path.read_text(encoding="utf-8") != text:
                stale.append(name)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            write_if_changed(str(path), text)
    if stale:
        raise SystemExit("stale pages in docs/api: " + ", ".join(stale) + " (run tools/codegen/gen_api_docs.py)")


if __name__ == "__main__":
    main(sys.argv)
