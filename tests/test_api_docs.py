"""The reference pages of docs/api against the module: the pages are what
tools/codegen/gen_api_docs.py makes of the description; every function and
class has an example whose calls answer as the page says; the example
requests and answers have the shapes the records describe; a key a request
record does not list is refused, reported or skipped as the record says; and
the records in the type stub let mypy find a caller's mistakes."""
import ast
import copy
import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools" / "codegen"))
import gen_api_docs as docs  # noqa: E402
import gen_module_table as gen  # noqa: E402

DATA = docs.load()
KINDS = docs.Types(DATA)
CALLABLES = docs.callables(DATA)
DOCUMENTED = [r["name"] for r in DATA["attribute"] if r["kind"] in ("function", "class") and gen.is_built(r)]
EXAMPLES = {name: docs.load_example(name) for name in DOCUMENTED}


def test_pages_are_current():
    made = docs.pages(DATA)
    on_disk = {p.name for p in docs.PAGES.glob("*.md")}
    assert on_disk == set(made), "pages without an attribute, or attributes without a page"
    stale = [n for n, text in made.items() if (docs.PAGES / n).read_text(encoding="utf-8") != text]
    assert stale == [], "run tools/codegen/gen_api_docs.py"


def test_every_function_and_class_has_an_example():
    assert [n for n in DOCUMENTED if EXAMPLES[n] is None] == []
    # An example file names an attribute of the module.
    assert sorted(p.stem for p in docs.EXAMPLES.glob("*.json")) == sorted(DOCUMENTED)


def test_every_method_is_called_by_its_class_example():
    for row in DATA["attribute"]:
        if row["kind"] != "class" or not gen.is_built(row):
            continue
        instances = docs.instance_classes(EXAMPLES[row["name"]]["steps"], CALLABLES)
        called = {docs.described_call(s["call"], instances) for s in EXAMPLES[row["name"]]["steps"]}
        assert {f"{row['name']}.{m['name']}" for m in row["method"]} <= called, row["name"]


def run_steps(name, example):
    """Runs an example's steps in order: (step, its row, what it returned)."""
    instances, objects = docs.instance_classes(example["steps"], CALLABLES), {}
    for step in example["steps"]:
        call = step["call"]
        row, _ = CALLABLES[docs.described_call(call, instances)]
        args = docs.call_arguments(row, step["arguments"], KINDS)
        if "." in call:
            owner, method = call.split(".", 1)
            target = getattr(objects[owner], method)
        else:
            target = getattr(native, call)
        result = target(*args)
        if "as" in step:
            objects[step["as"]] = result
        yield step, row, result


STEPS = [pytest.param(name, i, id=f"{name}-{i}")
         for name in DOCUMENTED if EXAMPLES[name] for i, s in enumerate(EXAMPLES[name]["steps"]) if "answer" in s]


@pytest.mark.parametrize("name,index", STEPS)
def test_example_answers_as_documented(name, index, monkeypatch):
    # Examples name files of the checkout relative to its root.
    monkeypatch.chdir(ROOT)
    for i, (step, row, result) in enumerate(run_steps(name, EXAMPLES[name])):
        if i == index:
            got = docs.returned(row, result)
            varies = step.get("varies", [])
            assert docs.without_varying(got, varies) == docs.without_varying(step["answer"], varies)
            return
    pytest.fail("step not reached")


def step_row(name, step):
    instances = docs.instance_classes(EXAMPLES[name]["steps"], CALLABLES)
    return CALLABLES[docs.described_call(step["call"], instances)][0]


def at(value, pointer):
    for part in pointer.strip("/").split("/"):
        value = value[int(part)] if isinstance(value, list) else value[part]
    return value


DUCKDB_STEPS = [pytest.param(name, i, id=f"{name}-{i}") for name in DOCUMENTED if EXAMPLES[name]
                for i, s in enumerate(EXAMPLES[name]["steps"]) if "duckdb" in s]


@pytest.mark.parametrize("name,index", DUCKDB_STEPS)
def test_example_sql_runs_in_duckdb_as_documented(name, index):
    # The SQL an example answers means what its page says: run it.
    duckdb = pytest.importorskip("duckdb")
    step = EXAMPLES[name]["steps"][index]
    rows = duckdb.connect().execute(at(step["answer"], step["duckdb"]["sql"])).fetchall()
    assert [list(r) for r in rows] == step["duckdb"]["rows"]


JSON_STEPS = [pytest.param(name, i, id=f"{name}-{i}") for name in DOCUMENTED if EXAMPLES[name]
              for i, s in enumerate(EXAMPLES[name]["steps"])
              if "request" in step_row(name, s) or "answer" in step_row(name, s)]


@pytest.mark.parametrize("name,index", JSON_STEPS)
def test_example_requests_and_answers_have_the_documented_shape(name, index):
    step = EXAMPLES[name]["steps"][index]
    row = step_row(name, step)
    if "request" in row:
        param = docs.carrier(row)
        assert KINDS.problems(step["arguments"][param["name"]], docs.parse_type(row["request"])) == []
    if "answer" in row and "answer" in step:
        assert KINDS.problems(step["answer"], docs.parse_type(row["answer"])) == []



# --- the rule-set fingerprint the evaluation example shows -----------------

# (the [rules] table of a project file, the same configuration as the request
# writes it, the dialect); the example's own configuration comes first.
RULE_SET_CASES = [
    ('select = ["VNTRPROJECT101", "VNTRTEST201"]\n[rules.cache]\nenabled = false\n',
     {"select": ["VNTRPROJECT101", "VNTRTEST201"], "cache": {"enabled": False}}, "duckdb"),
    ('select = ["VNTRTEST"]\nignore = ["VNTRTEST202"]\n[rules.cache]\nenabled = false\n',
     {"select": ["VNTRTEST"], "ignore": ["VNTRTEST202"], "cache": {"enabled": False}}, "postgres"),
    ('select = []\n[rules.cache]\nenabled = false\n', {"select": [], "cache": {"enabled": False}}, "duckdb"),
]


def rule_set_digest(rules_table, dialect, tmp_path):
    """SHA-256 of the compact array [selected catalogue entries, the
    configuration as load_config_json writes it, the dialect]."""
    (tmp_path / "vantrel_project.toml").write_text("[rules]\n" + rules_table)
    config = json.loads(native.load_config_json(str(tmp_path)))
    request = {"version": 1, "config": config, "custom_rules": []}
    selected = set(json.loads(native.selected_codes_json(json.dumps(request))))
    entries = [e for e in json.loads(native.catalogue_json())["rules"] if e["code"] in selected]
    text = json.dumps([entries, config, dialect], separators=(",", ":"), ensure_ascii=False)
    return hashlib.sha256(text.encode()).hexdigest()


@pytest.mark.parametrize("rules_table,config,dialect", RULE_SET_CASES)
def test_ruleset_fingerprint_is_the_digest_of_the_rule_set(rules_table, config, dialect, tmp_path):
    request = {"version": 1, "dialect": dialect, "config": config, "models": []}
    answer = json.loads(native.evaluate_json(json.dumps(request)))
    assert answer["ruleset_fingerprint"] == rule_set_digest(rules_table, dialect, tmp_path)


def test_the_evaluation_example_shows_the_digest_of_its_rule_set(tmp_path):
    step = EXAMPLES["evaluate_json"]["steps"][0]
    request = step["arguments"]["request_json"]
    rules_table, config, dialect = RULE_SET_CASES[0]
    assert (request["config"], request["dialect"]) == (config, dialect)
    assert step["answer"]["ruleset_fingerprint"] == rule_set_digest(rules_table, dialect, tmp_path)

# --- keys a request record does not list ----------------------------------

def sample(node, target, path_to):
    """A small value of a type that holds an instance of the record `target`;
    `path_to` receives the path of that instance. None when the type cannot
    hold it."""
    node = KINDS.resolve(node)
    if isinstance(node, ast.BinOp):
        for branch in KINDS.branches(node):
            value = sample(branch, target, path_to)
            if value is not None:
                return value
        return None
    if isinstance(node, ast.Name) and node.id in KINDS.records:
        record = KINDS.records[node.id]
        if node.id == target:
            path_to.append(())
            return minimal(node)
        for key, type_, presence, _ in record["fields"]:
            inner = []
            value = sample(docs.parse_type(type_), target, inner)
            if value is not None:
                out = minimal(node)
                out[key] = value
                path_to.append((key,) + inner[0])
                return out
        return None
    if isinstance(node, ast.Subscript) and ast.unparse(node.value) in ("list", "Sequence"):
        inner = []
        value = sample(node.slice, target, inner)
        if value is None:
            return None
        path_to.append((0,) + inner[0])
        return [value]
    if isinstance(node, ast.Subscript) and ast.unparse(node.value) == "dict":
        inner = []
        value = sample(node.slice.elts[1], target, inner)
        if value is None:
            return None
        path_to.append(("k",) + inner[0])
        return {"k": value}
    return None


def minimal(node):
    """The smallest value of a type: a record with its required keys."""
    node = KINDS.resolve(node)
    if isinstance(node, ast.BinOp):
        branches = KINDS.branches(node)
        return None if any(docs.is_none(b) for b in branches) else minimal(branches[0])
    if isinstance(node, ast.Name):
        if node.id in KINDS.records:
            return {k: minimal(docs.parse_type(t)) for k, t, presence, _ in KINDS.records[node.id]["fields"]
                    if presence in gen.REQUIRED_PRESENCE}
        return {"str": "x", "int": 1, "bool": False, "object": {}, "float": 1.0}[node.id]
    outer = ast.unparse(node.value)
    if outer == "Literal":
        return node.slice.elts[0].value if isinstance(node.slice, ast.Tuple) else node.slice.value
    if outer == "tuple":
        return [minimal(e) for e in node.slice.elts]
    return {"dict": {}}.get(outer, [])


def request_records():
    """(function, record) for every JSON request record a function reads."""
    out = []
    for name, (row, _) in CALLABLES.items():
        if "request" in row:
            out += [(name, r) for r in KINDS.records_in(row["request"])]
    return out


def expected_list(keys):
    quoted = [f"`{k}`" for k in keys]
    if len(quoted) == 1:
        return quoted[0]
    if len(quoted) == 2:
        return f"{quoted[0]} or {quoted[1]}"
    return "one of " + ", ".join(quoted)


def with_probe(value, path):
    value = copy.deepcopy(value)
    holder = value
    for part in path:
        holder = holder[part]
    holder["__probe__"] = 1
    return value


def call_json(name, request):
    """The answer of a JSON function or method to a request value, or the
    ValueError's message."""
    row, cls = CALLABLES[name]
    param = docs.carrier(row)
    text = json.dumps(request)
    try:
        if cls is None:
            return json.loads(getattr(native, name)(text))
        catalog = native.ProjectCatalog(type("Input", (), dict(dialect="duckdb", quoted_ignore_case=False,
                                                                known_functions=[], known_types=[],
                                                                relations={}))())
        result = getattr(catalog, name.split(".")[1])(text.encode() if param["type"] == "bytes" else text)
        return json.loads(result)
    except ValueError as e:
        return str(e)


def warnings_in(answer):
    found = []
    if isinstance(answer, dict):
        for k, v in answer.items():
            found += v if k == "warnings" and isinstance(v, list) else warnings_in(v)
    elif isinstance(answer, list):
        for v in answer:
            found += warnings_in(v)
    return [w if isinstance(w, str) else json.dumps(w) for w in found]


@pytest.mark.parametrize("name,record", request_records(), ids=[f"{n}-{r}" for n, r in request_records()])
def test_a_key_the_record_does_not_list(name, record):
    row, _ = CALLABLES[name]
    path = []
    request = sample(docs.parse_type(row["request"]), record, path)
    assert request is not None
    answer = call_json(name, with_probe(request, path[0]))
    keys = [f[0] for f in KINDS.records[record]["fields"]]
    behaviour = KINDS.records[record].get("unknown_keys", "refused")
    if behaviour == "refused":
        assert isinstance(answer, str) and f"unknown field `__probe__`, expected {expected_list(keys)}" in answer, \
            answer
    elif behaviour == "reported":
        assert not isinstance(answer, str), answer
        assert any("__probe__" in w for w in warnings_in(answer)), answer
    else:
        assert not isinstance(answer, str) or "__probe__" not in answer, answer
        assert not any("__probe__" in w for w in warnings_in(answer)), answer


# --- the stub for a type checker -------------------------------------------

MYPY_CASES = [
    # (what the caller writes, the error mypy must report, or None)
    ('request: "LintRequest" = {"version": 1, "sql": "SELECT 1", "dialect": "duckdb"}\n'
     'answer: "LintResponse" = json.loads(native.lint_sql_json(json.dumps(request)))\n'
     'codes = [d["code"] for d in answer["diagnostics"]]', None),
    ('request: "LintRequest" = {"version": 1, "sql": "SELECT 1", "dialects": "duckdb"}',
     'Extra key "dialects" for TypedDict "LintRequest"'),
    ('request: "LintRequest" = {"version": 1, "sql": "SELECT 1"}', 'Missing key "dialect" for TypedDict "LintRequest"'),
    ('request: "FormatRequest" = {"version": "1", "sql": "SELECT 1", "dialect": "duckdb"}',
     'expression has type "str", TypedDict item "version" has type "int"'),
    ('answer: "ValidationResult" = json.loads("{}")\nok: bool = answer["is_valid"]',
     'TypedDict "ValidationResult" has no key "is_valid"'),
    ('schema: "ValidationSchema" = {"tables": [{"name": "t", "columns": [{"name": "a", "typ": "INT"}]}]}',
     'Extra key "typ" for TypedDict "SchemaColumn"'),
    ('request: "DifferenceSampleRequest" = {"step": {"modelName": "m", "resolvedSql": "SELECT 1"}, '
     '"direction": "surplus", "sampleLimit": 5}',
     'TypedDict item "direction" has type "Literal[\'unexpected\', \'missing\']"'),
    ('class Input:\n    sql = "SELECT 1"\n    dialect = "duckdb"\n    stubs: dict[str, str] = {}\n'
     '    placeholders: dict[str, str] = {}\n\ntext: str = native.normalize_analysis_sql(Input())', None),
    ('class Input:\n    sql = "SELECT 1"\n    dialect = "duckdb"\n\ntext = native.normalize_analysis_sql(Input())',
     'Argument 1 to "normalize_analysis_sql" has incompatible type "Input"; expected "NormalizationInput"'),
]


@pytest.fixture(scope="module")
def mypy():
    try:
        import mypy  # noqa: F401
    except ImportError:
        pytest.skip("mypy is not installed in this environment (tools/dev/requirements.txt has it)")
    return [sys.executable, "-m", "mypy", "--no-incremental", "--strict", "--no-error-summary"]


def test_the_stub_itself_type_checks(mypy):
    out = subprocess.run(mypy + ["vantrel/_native.pyi"], cwd=ROOT, capture_output=True, text=True)
    assert out.returncode == 0, out.stdout + out.stderr


def test_mypy_finds_the_callers_mistakes(mypy, tmp_path):
    header = ("import json\nfrom typing import TYPE_CHECKING\n\nimport vantrel._native as native\n\n"
              "if TYPE_CHECKING:\n"
              "    from vantrel._native import LintRequest, LintResponse, FormatRequest, ValidationResult, "
              "ValidationSchema, DifferenceSampleRequest\n\n")
    files = []
    for i, (body, _) in enumerate(MYPY_CASES):
        path = tmp_path / f"case_{i}.py"
        path.write_text(header + body + "\n")
        files.append(path)
    # One mypy run for all the cases: each file is reported on its own.
    shutil.copytree(ROOT / "vantrel", tmp_path / "vantrel", ignore=shutil.ignore_patterns("*.so", "__pycache__"))
    out = subprocess.run(mypy + [str(f) for f in files], cwd=tmp_path, capture_output=True, text=True)
    reported = {}
    for line in out.stdout.splitlines():
        m = re.match(r".*case_(\d+)\.py:\d+: error: (.*)", line)
        if m:
            reported.setdefault(int(m.group(1)), []).append(m.group(2))
    for i, (_, error) in enumerate(MYPY_CASES):
        if error is None:
            assert i not in reported, (MYPY_CASES[i][0], reported.get(i))
        else:
            assert any(error in e for e in reported.get(i, [])), (MYPY_CASES[i][0], reported.get(i))
