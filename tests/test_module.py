"""The module's surface against its description (native/bindings/module.toml):
attributes and their order, signatures, docstrings, the type stub, and the
exact errors of argument binding and conversion."""
import importlib
import inspect
import pathlib
import tomllib

import pytest

import vantrel._native as native
from stub_check import problems as stub_problems

ROOT = pathlib.Path(__file__).resolve().parent.parent
with open(ROOT / "native" / "bindings" / "module.toml", "rb") as f:
    DESCRIPTION = tomllib.load(f)
ROWS = DESCRIPTION["attribute"]
ATTRIBUTE_ORDER = [r["name"] for r in ROWS]
FUNCTIONS = {r["name"]: r for r in ROWS if r["kind"] == "function"}
BUILT = {name: r for name, r in FUNCTIONS.items() if "service" in r}


def is_built(row):
    return {"function": "service" in row, "class": "type" in row}.get(row["kind"], True)


def test_description_has_the_whole_attribute_table():
    assert len(ROWS) == 38 and len(FUNCTIONS) == 34
    assert ATTRIBUTE_ORDER[:5] == ["evaluate_json", "finalize_rule_findings_json", "lint_sql_json",
                                   "prepare_lint_sql", "NativeCompilerError"]
    assert ATTRIBUTE_ORDER[5:7] == ["ProjectCatalog", "BindingPositions"]
    assert ATTRIBUTE_ORDER[-1] == "API_VERSION"


def test_all_lists_the_built_attributes_in_order():
    assert list(native.__all__) == [r["name"] for r in ROWS if is_built(r)]
    for name in native.__all__:
        assert hasattr(native, name)


def test_every_described_function_is_built():
    assert sorted(FUNCTIONS.keys() - BUILT.keys()) == []
    for name in FUNCTIONS:
        assert callable(getattr(native, name, None)), name


def test_api_version_is_int_one():
    assert native.API_VERSION == 1
    assert type(native.API_VERSION) is int


def words(text):
    return " ".join(text.split())


def test_native_compiler_error_type():
    err = native.NativeCompilerError
    assert issubclass(err, RuntimeError)
    assert err.__module__ == "_native"
    assert err.__name__ == "NativeCompilerError"
    assert words(err.__doc__) == words(next(r for r in ROWS if r["kind"] == "exception")["doc"])


def test_module_docstring_is_the_description():
    assert words(native.__doc__) == words(DESCRIPTION["module"]["doc"])
    # help() shows it with every public name.
    import pydoc
    text = pydoc.render_doc(native, renderer=pydoc.plaintext)
    assert words(DESCRIPTION["module"]["doc"])[:60] in words(text)


CLASSES = [r for r in ROWS if r["kind"] == "class" and is_built(r)]


@pytest.mark.parametrize("row", CLASSES, ids=[r["name"] for r in CLASSES])
def test_classes_and_their_methods_carry_the_description(row):
    cls = getattr(native, row["name"])
    assert words(cls.__doc__) == words(row["doc"])
    assert str(inspect.signature(cls)) == "(" + ", ".join(p["name"] for p in row["constructor"]) + ")"
    methods = {name for name, v in vars(cls).items() if not name.startswith("_") and callable(v)}
    assert methods == {m["name"] for m in row["method"]}
    for m in row["method"]:
        method = getattr(cls, m["name"])
        doc = words(method.__doc__)
        assert doc.startswith(words(m["doc"])), m["name"]
        if "request" in m or "answer" in m:
            assert f"docs/api/{row['name']}.md" in doc, m["name"]
        assert method.__text_signature__ == "($self, " + ", ".join(p["name"] for p in m["parameters"]) + ")"


def test_second_import_returns_the_same_module():
    again = importlib.import_module("vantrel._native")
    assert again is native


@pytest.mark.parametrize("name", sorted(BUILT))
def test_signature_and_docstring_follow_the_description(name):
    row = BUILT[name]
    fn = getattr(native, name)
    params = inspect.signature(fn).parameters
    assert [(p.name, p.kind) for p in params.values()] == \
        [(p["name"], inspect.Parameter.POSITIONAL_OR_KEYWORD) for p in row["parameters"]]
    assert [repr(p.default) for p in params.values() if p.default is not inspect.Parameter.empty] == \
        [p["default"] for p in row["parameters"] if "default" in p]
    assert fn.__doc__ and words(fn.__doc__).startswith(words(row["doc"]))
    # A function with a JSON request or answer names its records and its page.
    if "request" in row or "answer" in row:
        assert f"docs/api/{name}.md" in words(fn.__doc__)
        for key in ("request", "answer"):
            if key in row:
                assert row[key] in fn.__doc__
    else:
        assert words(fn.__doc__) == words(row["doc"])
    assert fn.__text_signature__ == "(" + ", ".join(p["name"] for p in row["parameters"]) + ")"


def test_stub_matches_the_module():
    assert stub_problems(native) == []


# The kind name that a wrong type's TypeError gives for each parameter type,
# and a value of that type that is accepted.
KIND_AND_VALID = {
    "str": ("str", ""),
    "str | None": ("str", None),
    "Sequence[str]": ("Sequence", []),
    "Sequence[tuple[str, str]]": ("Sequence", []),
    "Sequence[tuple[str, dict[str, str]]]": ("Sequence", []),
    "Sequence[tuple[str, str, int | None, int | None, int | None, int | None, str]]": ("Sequence", []),
}


# Request records read by attribute take any object: a wrong one fails with
# the attribute lookup (tests/test_hostile_inputs.py covers them).
RECORDS_BY_ATTRIBUTE = {"LintPreparationRequest", "NormalizationInput"}


def wrong_type_cases():
    for name, row in sorted(BUILT.items()):
        params = row["parameters"]
        if any(q["type"] in RECORDS_BY_ATTRIBUTE for q in params):
            continue
        for i, p in enumerate(params):
            kind, _ = KIND_AND_VALID[p["type"]]
            args = [KIND_AND_VALID[q["type"]][1] for q in params]
            args[i] = 7
            yield pytest.param(name, tuple(args),
                               f"argument '{p['name']}': 'int' object cannot be converted to '{kind}'",
                               id=f"{name}-{p['name']}")


@pytest.mark.parametrize("name,args,message", list(wrong_type_cases()))
def test_wrong_argument_type_names_the_parameter(name, args, message):
    with pytest.raises(TypeError) as info:
        getattr(native, name)(*args)
    assert str(info.value) == message
    assert type(info.value.__cause__) is TypeError


def binding_cases():
    for name, row in sorted(BUILT.items()):
        names = [p["name"] for p in row["parameters"]]
        n = len(names)
        if n == 0:
            # The interpreter itself refuses any argument of a function without
            # parameters (its texts name the module).
            yield pytest.param(name, (None,), {}, f"vantrel._native.{name}() takes no arguments (1 given)",
                               id=f"{name}-too-many")
            yield pytest.param(name, (), {"not_a_parameter": 1},
                               f"vantrel._native.{name}() takes no keyword arguments", id=f"{name}-keyword")
            continue
        quoted = [f"'{p}'" for p in names]
        listed = quoted[0] if n == 1 else ", ".join(quoted[:-1]) + (", and " if n > 2 else " and ") + quoted[-1]
        plural = "argument" if n == 1 else "arguments"
        yield pytest.param(name, (), {}, f"{name}() missing {n} required positional {plural}: {listed}",
                           id=f"{name}-missing")
        yield pytest.param(name, (None,) * (n + 1), {},
                           f"{name}() takes {n} positional arguments but {n + 1} {'was' if n == 0 else 'were'} given",
                           id=f"{name}-too-many")
        yield pytest.param(name, (), {"not_a_parameter": 1},
                           f"{name}() got an unexpected keyword argument 'not_a_parameter'", id=f"{name}-keyword")
        yield pytest.param(name, (None,), {names[0]: None},
                           f"{name}() got multiple values for argument '{names[0]}'", id=f"{name}-twice")


@pytest.mark.parametrize("name,args,kwargs,message", list(binding_cases()))
def test_binding_errors(name, args, kwargs, message):
    with pytest.raises(TypeError) as info:
        getattr(native, name)(*args, **kwargs)
    assert str(info.value) == message


def test_module_needs_no_shared_library_beyond_glibc():
    from needed import beyond_glibc, needed

    assert "libc.so.6" in needed(native.__file__)
    assert beyond_glibc(native.__file__) == []
