"""The generator of the module's boundary refuses an inconsistent
description with a message naming the row (tools/codegen/gen_module_table.py)."""
import copy
import pathlib
import sys
import tomllib

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools" / "codegen"))
import gen_module_table as gen  # noqa: E402

with open(ROOT / "native" / "bindings" / "module.toml", "rb") as f:
    DESCRIPTION = tomllib.load(f)


def row(data, name):
    return next(r for r in data["attribute"] if r["name"] == name)


def without_doc(d):
    del row(d, "load_config_json")["doc"]


def unknown_type(d):
    row(d, "load_config_json")["parameters"][0]["type"] = "bytes"


def bad_default(d):
    row(d, "load_config_json")["parameters"][0]["default"] = "'x'"


def twice(d):
    row(d, "skill_freshness")["name"] = "load_config_json"


def dropped_row(d):
    d["attribute"].remove(row(d, "catalogue_json"))


def converter_missing(d):
    del row(d, "tokenize_model_header")["to_python"]


def stub_name_unknown(d):
    row(d, "tokenize_model_header")["result"] = "list[Token]"


def record_name_unknown(d):
    row(d, "lint_sql_json")["answer"] = "LintAnswer"


def module_without_doc(d):
    del d["module"]["doc"]


def exception_without_doc(d):
    del row(d, "NativeCompilerError")["doc"]


def method_without_doc(d):
    del row(d, "ProjectCatalog")["method"][0]["doc"]


def record_field_short(d):
    d["record"]["LintRequest"]["fields"][0] = ["version", "int", "required"]


def record_key_twice(d):
    fields = d["record"]["LintRequest"]["fields"]
    fields.append(list(fields[0]))


def request_without_carrier(d):
    row(d, "catalogue_json")["request"] = "LintRequest"


CASES = [
    (without_doc, "attribute 33 (load_config_json): a built function needs its doc"),
    (unknown_type, "attribute 33 (load_config_json): parameter project_dir: type 'bytes' has no entry in [types]"),
    (bad_default, "attribute 33 (load_config_json): parameter project_dir: default \"'x'\" is not None, True or False"),
    (twice, "attribute 37 (load_config_json): the name is given twice"),
    (dropped_row, "33 functions and 37 attributes, expected 34 and 38"),
    (converter_missing, "attribute 30 (tokenize_model_header): result 'list[tuple[int, str, int]]' needs a "
                        "to_python converter"),
    (stub_name_unknown, "tokenize_model_header: type 'list[Token]': Token is neither a builtin nor a "
                        "[stub.aliases] or [record] name"),
    (record_name_unknown, "lint_sql_json: type 'LintAnswer': LintAnswer is neither a builtin nor a "
                          "[stub.aliases] or [record] name"),
    (module_without_doc, "[module]: the module needs its doc"),
    (exception_without_doc, "attribute 5 (NativeCompilerError): an exception has exactly base, type and doc"),
    (method_without_doc, "attribute 6 (ProjectCatalog) method inferred_schema: a method of a built class needs its doc"),
    (record_field_short, "[record.LintRequest]: field ['version', 'int', 'required'] is not [key, type, presence, "
                         "meaning]"),
    (record_key_twice, "[record.LintRequest]: the key version is given twice"),
    (request_without_carrier, "attribute 34 (catalogue_json): a request needs a str or bytes parameter that "
                              "carries it"),
]


@pytest.mark.parametrize("change,message", CASES, ids=[c[0].__name__ for c in CASES])
def test_inconsistent_description_is_refused(change, message, tmp_path):
    data = copy.deepcopy(DESCRIPTION)
    change(data)
    with pytest.raises(gen.DescriptionError) as info:
        gen.check(data, "module.toml")
        gen.stub(data)
    assert str(info.value).endswith(message)


def test_the_description_itself_generates():
    data = copy.deepcopy(DESCRIPTION)
    gen.check(data, "module.toml")
    assert "PyMethodDef kMethods[]" in gen.cpp(data)
    assert gen.stub(data).startswith('"""Type stub of vantrel._native')


def test_a_function_without_parameters_gets_the_no_argument_entry():
    data = copy.deepcopy(DESCRIPTION)
    row(data, "catalogue_json").update(service="rules::catalogue_json_call", doc="The catalogue.")
    gen.check(data, "module.toml")
    code = gen.cpp(data)
    assert "Outcome catalogue_json_wrapper(PyObject*) {" in code
    assert "return noargs_entry<catalogue_json_wrapper>(self, unused);" in code
    assert '{"catalogue_json", VANTREL_ENTRY(catalogue_json_entry), METH_NOARGS,' in code
    assert "def catalogue_json() -> str:" in gen.stub(data)
