"""Reads examples/project as the tool does before it calls vantrel._native:
the project file, each model (its header and its query), each SQL unit test
(its TEST header and its CTEs), and from them the facts of a rules
evaluation. examples/demo.py and tests/test_guide.py use it.

A model file is its header, MODEL ( ... ); then its query. A unit-test file
is its header, TEST ( ... ); then a WITH clause of mocks and expectations and
a final SELECT 1. The header text between the parentheses is what
parse_model_headers reads.
"""
import json
import pathlib
import re
import tomllib
from dataclasses import dataclass, field

import vantrel._native as native

PROJECT = pathlib.Path(__file__).resolve().parent / "project"
HEADER_START = re.compile(r"\s*(MODEL|TEST)\s*\(")


def split_header(text, keyword):
    """(header text, rest) of a file that starts with KEYWORD ( ... );"""
    m = HEADER_START.match(text)
    if not m or m.group(1) != keyword:
        raise ValueError(f"the file does not start with {keyword} (...);")
    depth, i = 1, m.end()
    while depth:
        ch = text[i]
        if ch in "'\"":
            i = text.index(ch, i + 1)
        depth += {"(": 1, ")": -1}.get(ch, 0)
        i += 1
    header = text[m.end():i - 1]
    rest = text[i:].lstrip()
    if not rest.startswith(";"):
        raise ValueError(f"{keyword} (...) must end with ';'")
    return header, rest[1:].lstrip("\n")


def header_settings(header):
    """The header's settings, or the parse error as ValueError."""
    [(value, spans, error)] = native.parse_model_headers([header])
    if error is not None:
        raise ValueError(error)
    return value, spans


def plain(value):
    """A header value as JSON: a bare word is its text, ("set", items) its
    items, a hook its name and arguments."""
    if isinstance(value, tuple):
        kind, inner = value
        if kind in ("word", "inline_sql"):
            return inner
        if kind in ("set", "tuple"):
            return [plain(v) for v in inner]
        if kind == "constant":
            return plain(inner)
        name, args = inner
        return {kind: name, "arguments": plain(args)}
    if isinstance(value, list):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return value


@dataclass
class Model:
    path: pathlib.Path
    header: str
    settings: dict
    query: str

    @property
    def name(self):
        return self.path.stem

    @property
    def relative_path(self):
        return str(self.path.relative_to(PROJECT))

    def columns(self):
        return [{"name": name, "type": plain(body.get("type", ""))}
                for name, body in self.settings.get("columns", {}).items()]

    def references(self):
        return [{"ref_kind": kind, "ref_name": first} for kind, first, _, _ in
                native.extract_static_sql_references(self.query) or []]


@dataclass
class UnitTest:
    path: pathlib.Path
    settings: dict
    sql: str
    payload: dict = field(default_factory=dict)

    @property
    def relative_path(self):
        return str(self.path.relative_to(PROJECT))


def config():
    with open(PROJECT / "vantrel_project.toml", "rb") as f:
        return tomllib.load(f)


def dialect():
    return config()["project"]["dialect"]


def variables():
    return list(config()["project"].get("vars", {}).items())


def models():
    out = []
    for path in sorted(PROJECT.glob("models/**/*.sql")):
        header, query = split_header(path.read_text(encoding="utf-8"), "MODEL")
        settings, _ = header_settings(header)
        out.append(Model(path, header, settings, query))
    return out


def unit_tests():
    out = []
    for path in sorted(PROJECT.glob("tests/unit/**/*.sql")):
        header, sql = split_header(path.read_text(encoding="utf-8"), "TEST")
        settings, _ = header_settings(header)
        out.append(UnitTest(path, settings, sql))
    payloads = json.loads(native.extract_sql_tests_json(json.dumps(
        {"tests": [{"sql": t.sql, "fileLabel": t.relative_path, "mode": "model"} for t in out]})))
    for t, p in zip(out, payloads):
        t.payload = p
    return out


def sql_test_fact(test):
    p = test.payload
    ctes = lambda pairs: [{"name": n, "sql": sql} for n, sql in pairs]  # noqa: E731
    name = test.settings["name"]
    return {"source_path": test.relative_path, "ownership_root": "tests/unit", "block_index": 0, "name": name,
            "explicit_name": name, "mode": "model", "expected_model_names": p["expectedModels"],
            "assertion_names": p["assertionNames"], "assertion_target_model_names": [],
            "target_model_names": p["expectedModels"], "tested_resources": [], "authored_ctes": ctes(p["authored"]),
            "expected_ctes": ctes(p["expected"]), "assertion_ctes": ctes(p["assertions"])}


def scope_index(project_models, tests):
    resources = [{"identity": f"model:{m.name}", "kind": "model", "name": m.name, "path": m.relative_path,
                  "ownership_root": "models"} for m in project_models]
    resources += [{"identity": f"test:{t.settings['name']}", "kind": "test", "name": t.settings["name"],
                   "path": t.relative_path, "ownership_root": "tests/unit"} for t in tests]
    flags = ["discovery", "static_visibility", "runtime_usage", "relationships", "placement", "promotion_impact"]
    return {"schema_version": 3, "ownership_roots": [{"path": "models", "resource_kind": "model"},
                                                     {"path": "tests/unit", "resource_kind": "test"}],
            "resources": resources, "declarations": [], "usages": [], "grants": [], "visibility": [],
            "inaccessible": [], "diagnostics": [], "complete": False,
            "completeness": {f: False for f in flags}}


def evaluation_request(project_dir=None, cache=True):
    """The evaluate_json request of the project: the [rules] table of the
    project file, and the facts of its models and unit tests."""
    rules = json.loads(native.load_config_json(str(PROJECT)))
    rules["cache"] = {"enabled": cache}
    project_models, tests = models(), unit_tests()
    facts = []
    for m in project_models:
        targeting = sum(1 for t in tests if m.name in t.payload["expectedModels"])
        facts.append({"name": m.name, "relative_path": m.relative_path, "query_sql": m.query,
                      "authored_sql": m.query, "config": plain(m.settings),
                      "authored_config_keys": list(m.settings), "references": m.references(),
                      "columns": m.columns(), "declared_audit_count": len(m.settings.get("audits", [])),
                      "targeting_test_count": targeting})
    request = {"version": 1, "dialect": dialect(), "config": rules, "models": facts,
               "sql_tests": [sql_test_fact(t) for t in tests], "scope_index": scope_index(project_models, tests)}
    if project_dir is not None:
        request["project_dir"] = str(project_dir)
    return request


def lint_request(model, enabled_rules=None):
    """The lint request of a model: its query prepared for linting (template
    constructs replaced by placeholders) with the default rules."""
    class Preparation:
        expanded = before_expansion = model.query
        prior_sites = []
        dialect = globals()["dialect"]()
    prepared = native.prepare_lint_sql(Preparation())
    sql = prepared[0] if prepared else model.query
    request = {"version": 1, "sql": sql, "dialect": dialect()}
    if enabled_rules is not None:
        request["enabled_rules"] = enabled_rules
    return request, prepared
