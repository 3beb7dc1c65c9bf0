"""The module's surface: attributes, exception type, constants."""
import importlib
import inspect

import pytest

import vantrel._native as native

# The attribute order of the module; functions appear once implemented.
ATTRIBUTE_ORDER = [
    "evaluate_json", "finalize_rule_findings_json", "lint_sql_json", "prepare_lint_sql",
    "NativeCompilerError", "ProjectCatalog", "BindingPositions",
    "normalize_analysis_sql", "normalize_analysis_sqls", "normalize_dialect_sql", "binding_diagnostics",
    "lint_backtick_identifiers", "lint_sql_batch_json", "format_sql_json", "query_fingerprint",
    "format_sql_batch_json", "validate_sql_with_schema_json", "validate_sql_with_schemas_json",
    "analyze_sql_uses_json", "analyze_column_references_json", "analyze_queries_json",
    "analyze_project_queries_json", "analyze_project_queries_compact_json",
    "render_sql_test_comparisons_json", "plan_and_render_sql_tests_json", "resolve_sql_test_chains_json",
    "render_sql_test_difference_sample_json", "extract_sql_tests_json", "parse_model_headers",
    "tokenize_model_header", "substitute_static_project_vars", "extract_static_sql_references",
    "load_config_json", "catalogue_json", "selected_codes_json", "render_owned_skill", "skill_freshness",
    "API_VERSION",
]


def test_api_version_is_int_one():
    assert native.API_VERSION == 1
    assert type(native.API_VERSION) is int


def test_all_follows_the_attribute_order():
    names = list(native.__all__)
    assert names == [n for n in ATTRIBUTE_ORDER if n in names]
    assert names[-1] == "API_VERSION"
    for name in names:
        assert hasattr(native, name)


def test_native_compiler_error_type():
    err = native.NativeCompilerError
    assert issubclass(err, RuntimeError)
    assert err.__module__ == "_native"
    assert err.__name__ == "NativeCompilerError"
    assert err.__doc__ is None


def test_module_docstring_is_empty():
    assert native.__doc__ == ""


def test_second_import_returns_the_same_module():
    again = importlib.import_module("vantrel._native")
    assert again is native


# The parameters of every module function, by name, in the order of the
# function table.
REQ = ["request_json"]
FUNCTION_PARAMETERS = {
    "evaluate_json": REQ, "finalize_rule_findings_json": REQ, "lint_sql_json": REQ, "prepare_lint_sql": ["request"],
    "normalize_analysis_sql": ["request"], "normalize_analysis_sqls": ["dialect", "requests"],
    "normalize_dialect_sql": ["sql", "dialect"], "binding_diagnostics": ["sql", "dialect", "rows"],
    "lint_backtick_identifiers": ["dialect"], "lint_sql_batch_json": REQ, "format_sql_json": REQ,
    "query_fingerprint": ["sql", "dialect"], "format_sql_batch_json": REQ, "validate_sql_with_schema_json": REQ,
    "validate_sql_with_schemas_json": REQ, "analyze_sql_uses_json": REQ, "analyze_column_references_json": REQ,
    "analyze_queries_json": REQ, "analyze_project_queries_json": REQ, "analyze_project_queries_compact_json": REQ,
    "render_sql_test_comparisons_json": REQ, "plan_and_render_sql_tests_json": REQ,
    "resolve_sql_test_chains_json": REQ, "render_sql_test_difference_sample_json": REQ,
    "extract_sql_tests_json": REQ, "parse_model_headers": ["headers"], "tokenize_model_header": ["header"],
    "substitute_static_project_vars": ["sqls", "variables"], "extract_static_sql_references": ["sql"],
    "load_config_json": ["project_dir"], "catalogue_json": [], "selected_codes_json": REQ,
    "render_owned_skill": ["content", "input_fingerprint"], "skill_freshness": ["content", "input_fingerprint"],
}


def test_every_function_reports_its_signature():
    functions = [name for name in native.__all__ if inspect.isbuiltin(getattr(native, name))]
    assert functions, "the module exposes no function"
    for name in functions:
        obj = getattr(native, name)
        assert name in FUNCTION_PARAMETERS, name
        params = inspect.signature(obj).parameters
        assert list(params) == FUNCTION_PARAMETERS[name], name
        assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD for p in params.values())
        assert obj.__doc__ in (None, "")


def test_parameter_table_follows_the_attribute_order():
    assert list(FUNCTION_PARAMETERS) == [n for n in ATTRIBUTE_ORDER if n in FUNCTION_PARAMETERS]
    assert len(FUNCTION_PARAMETERS) == 34


@pytest.mark.parametrize("name", ["__all__", "API_VERSION", "NativeCompilerError"])
def test_module_has_core_attributes(name):
    assert hasattr(native, name)
