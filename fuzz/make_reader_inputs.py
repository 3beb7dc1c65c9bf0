#!/usr/bin/env python3
"""Writes the seeds and the dictionary of the reader fuzzer.

The readers are the rows of kReaders in fuzz/reader_fuzzer.cpp, read from
there: a seed starts with the row's index. Seeds come from the repository's
own inputs: the example project's configuration and the TOML texts of the
configuration tests for the TOML reader; the JSON texts of the rules and
policy tests (C++ raw strings and Python constants that parse as JSON) for
every JSON reader, after the requests of the API reference's examples
(docs/api/examples) for the reader of their function; the model-header and skill texts of the Python tests for
those readers. A row whose name this script does not know is a JSON reader.

The dictionary holds the record keys and enumeration names of the rules
records (as their descriptions in native/services/rules name them), the
syntax of TOML and JSON, and the words of the model-header language.

    make_reader_inputs.py REPO_ROOT SEEDS_DIR DICT_FILE
"""
import ast
import hashlib
import json
import pathlib
import re
import sys

from make_dict import escaped  # the dictionary entry form both fuzzers use

MAX_SEED_BYTES = 8192
MAX_SEEDS_PER_ROW = 300

SOURCE_OF_ROW = {"config_toml": "toml", "model_header": "header", "skill_marker": "skill"}

# The reader row of each module function whose request the API reference's
# examples hold.
ROW_OF_FUNCTION = {
    "evaluate_json": "evaluate_request", "finalize_rule_findings_json": "finalize_findings_request",
    "selected_codes_json": "resolve_rules_request", "lint_sql_json": "lint_request",
    "lint_sql_batch_json": "lint_batch_request", "format_sql_json": "format_request",
    "format_sql_batch_json": "format_batch_request", "validate_sql_with_schema_json": "validation_request",
    "validate_sql_with_schemas_json": "validation_batch_request", "analyze_sql_uses_json": "usage_request",
    "analyze_column_references_json": "reference_request", "analyze_queries_json": "analysis_batch_request",
    "analyze_project_queries_json": "project_analysis_batch_request",
    "analyze_project_queries_compact_json": "compact_project_analysis_batch_request",
    "extract_sql_tests_json": "sql_test_batch_request", "resolve_sql_test_chains_json": "sql_test_chain_request",
    "render_sql_test_comparisons_json": "sql_test_render_request",
    "plan_and_render_sql_tests_json": "sql_test_plan_request",
    "render_sql_test_difference_sample_json": "sql_test_sample_request",
}

SYNTAX = [
    # TOML
    "[", "]", "[[", "]]", "=", ".", ",", "{", "}", "#", '"', "'", '"""', "'''", "\\u", "\\U", "\\n",
    "true", "false", "inf", "-inf", "nan", "+nan", "0x", "0o", "0b", "1e+3", "1_000", "1979-05-27",
    "07:32:00", "1979-05-27T07:32:00Z", "1979-05-27T07:32:00.999-07:00", "[rules]", "[[rules.",
    "rules.", "[policy]", "[lint]", "[lumo]",
    # JSON
    ":", "null", "-0", "1e400", "\\\"", "\\\\", "\\ud800", "\\udc00", "\\u0000",
    # model headers
    "(", ")", "--", "/*", "*/", "${", "pre_hooks", "post_hooks", "sql(", "python(", "inline_sql(",
    "__ref(", "__seed(", "__source(", "constant(", "columns", "type", "thresholds", "warn", "error",
    "outside", "DECIMAL(10, 2)",
    # skill markers
    "<!-- korla-policy-skill-owner: ", " -->",
]


def reader_rows(root: pathlib.Path):
    text = (root / "fuzz/reader_fuzzer.cpp").read_text(encoding="utf-8")
    table = text[text.index("const Reader kReaders[] = {"):]
    table = table[:table.index("};")]
    rows = re.findall(r'\{"(\w+)",', table)
    if not rows:
        raise SystemExit("no reader rows found in fuzz/reader_fuzzer.cpp")
    return rows


def python_strings(path: pathlib.Path):
    tree = ast.parse(path.read_text(encoding="utf-8"))
    for node in ast.walk(tree):
        if isinstance(node, ast.Constant) and isinstance(node.value, str):
            yield node.value


def cpp_raw_strings(paths):
    for path in paths:
        yield from re.findall(r'R"\((.*?)\)"', path.read_text(encoding="utf-8"), re.S)


def is_json(text: str) -> bool:
    try:
        return isinstance(json.loads(text), (dict, list))
    except ValueError:
        return False


def sources(root: pathlib.Path):
    toml = [p.read_text(encoding="utf-8") for p in sorted((root / "examples").rglob("*.toml"))]
    toml += [s for s in python_strings(root / "tests/test_load_config.py") if "\n" in s and ("=" in s or "[" in s)]
    cpp_tests = sorted((root / "native/services/rules/tests").glob("*.cpp")) + sorted(
        (root / "policy/tests").glob("*.cpp"))
    texts = list(cpp_raw_strings(cpp_tests))
    for path in sorted((root / "tests").glob("test_*.py")):
        texts += python_strings(path)
    return {
        "toml": toml,
        "json": [t for t in texts if is_json(t)],
        "header": list(python_strings(root / "tests/test_model_headers.py")),
        "skill": list(python_strings(root / "tests/test_skills.py")),
    }


def example_requests(root: pathlib.Path):
    """Row name to the request texts of the API examples' calls."""
    by_row = {}
    for path in sorted((root / "docs/api/examples").glob("*.json")):
        for step in json.loads(path.read_text(encoding="utf-8")).get("steps", []):
            row = ROW_OF_FUNCTION.get(step.get("call"))
            request = (step.get("arguments") or {}).get("request_json")
            if row and request is not None:
                by_row.setdefault(row, []).append(json.dumps(request))
    return by_row


def dictionary_words(root: pathlib.Path):
    words = set(SYNTAX)
    for path in sorted((root / "native/services/rules").glob("*.cpp")):
        text = path.read_text(encoding="utf-8")
        words.update(re.findall(r'json::\w+<[^>]*>\("(\w+)"', text))
        for names in re.findall(r'EnumDesc d\("\w+", \{([^}]*)\}', text):
            words.update(re.findall(r'"([^"]+)"', names))
    return sorted(words)


def main() -> int:
    root, seeds_dir, dict_file = (pathlib.Path(a) for a in sys.argv[1:4])
    seeds_dir.mkdir(parents=True, exist_ok=True)
    by_source = sources(root)
    examples = example_requests(root)
    count = 0
    for index, row in enumerate(reader_rows(root)):
        kept = 0
        for text in examples.get(row, []) + by_source[SOURCE_OF_ROW.get(row, "json")]:
            data = bytes([index]) + text.encode("utf-8", "surrogatepass")
            if len(data) > MAX_SEED_BYTES or kept >= MAX_SEEDS_PER_ROW:
                continue
            name = f"{row}-{hashlib.sha1(data).hexdigest()[:16]}"
            (seeds_dir / name).write_bytes(data)
            kept += 1
        if kept == 0:
            raise SystemExit(f"no seeds for reader {row}")
        count += kept
    words = dictionary_words(root)
    dict_file.parent.mkdir(parents=True, exist_ok=True)
    dict_file.write_text("".join(f'"{escaped(w)}"\n' for w in words), encoding="utf-8")
    print(f"{count} reader seeds in {seeds_dir}, {len(words)} dictionary entries in {dict_file}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
