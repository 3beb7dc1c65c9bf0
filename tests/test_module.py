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


def test_every_function_reports_its_signature():
    for name in native.__all__:
        obj = getattr(native, name)
        if inspect.isbuiltin(obj):
            params = inspect.signature(obj).parameters
            assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD for p in params.values())
            assert obj.__doc__ in (None, "")


@pytest.mark.parametrize("name", ["__all__", "API_VERSION", "NativeCompilerError"])
def test_module_has_core_attributes(name):
    assert hasattr(native, name)
