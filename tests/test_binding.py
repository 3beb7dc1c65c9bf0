"""The call road of the binding layer, driven through a test-only module that
uses the same argument binding, conversions, guard and error mapping."""
import importlib.util
import os
import pathlib
import threading

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD


def _load_probe():
    candidates = list((BUILD / "tests" / "python").glob("_binding_probe*.so"))
    if not candidates:
        # A skip would count as a pass: the probe is built with the C++ tests.
        pytest.fail(f"binding probe module not built: no _binding_probe*.so in {BUILD / 'tests' / 'python'}; "
                    "run `make build` (with the C++ tests on) first, or set BUILD_DIR to the build folder",
                    pytrace=False)
    spec = importlib.util.spec_from_file_location("_binding_probe", candidates[0])
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


probe = _load_probe()
PANIC = "NativeCompilerError: native SQL compilation panicked"

BINDING_ERRORS = [
    # (callable, args, kwargs, exception, message)
    ("echo_json", (), {}, TypeError, "echo_json() missing 1 required positional argument: 'request_json'"),
    ("pair", ("select 1",), {}, TypeError, "pair() missing 1 required positional argument: 'dialect'"),
    ("pair", (), {}, TypeError, "pair() missing 2 required positional arguments: 'sql' and 'dialect'"),
    ("echo_json", ("a", "b"), {}, TypeError, "echo_json() takes 1 positional arguments but 2 were given"),
    ("echo_json", ("a",), {"extra": 1}, TypeError, "echo_json() got an unexpected keyword argument 'extra'"),
    ("echo_json", ("a",), {"request_json": "b"}, TypeError,
     "echo_json() got multiple values for argument 'request_json'"),
    ("echo_json", (b"x",), {}, TypeError, "argument 'request_json': 'bytes' object cannot be converted to 'str'"),
    ("pair", ("x", 3), {}, TypeError, "argument 'dialect': 'int' object cannot be converted to 'str'"),
]


@pytest.mark.parametrize("name,args,kwargs,exc,message", BINDING_ERRORS)
def test_argument_binding_errors(name, args, kwargs, exc, message):
    with pytest.raises(exc) as info:
        getattr(probe, name)(*args, **kwargs)
    assert str(info.value) == message


def test_positional_and_keyword_calls_agree():
    assert probe.echo_json('{"a": 1}') == probe.echo_json(request_json='{"a": 1}') == '{"a": 1}'
    assert probe.pair("s", "d") == probe.pair(dialect="d", sql="s") == probe.pair("s", dialect="d") == "s|d"


def test_text_round_trips_unicode_and_str_subclasses():
    class Sub(str):
        pass

    assert probe.echo_json(Sub("é ✓ \x00")) == "é ✓ \x00"


def test_lone_surrogate_raises_unicode_encode_error():
    with pytest.raises(UnicodeEncodeError):
        probe.echo_json("\ud800")


def test_refused_request_raises_value_error_with_the_message_alone():
    with pytest.raises(ValueError) as info:
        probe.refuse_json("unsupported native lint request version 9; expected 1")
    assert info.value.args == ("unsupported native lint request version 9; expected 1",)


def test_panic_message_maps_to_native_compiler_error():
    for call in (probe.panic_json, probe.refuse_json):
        with pytest.raises(probe.NativeCompilerError) as info:
            call(PANIC)
        assert info.value.args == (PANIC,)
        assert isinstance(info.value, RuntimeError)


def test_running_out_of_memory_is_a_memory_error_not_a_panic():
    with pytest.raises(MemoryError):
        probe.panic_json("memory")
    with pytest.raises(probe.NativeCompilerError):
        probe.panic_json("defect")


def test_noargs_function():
    assert probe.catalogue() == "{}"
    with pytest.raises(TypeError):
        probe.catalogue(1)


def test_sequences_and_tuples():
    assert probe.substitute(["a", "b"], [("x", "1")]) == ["a;x=1", "b;x=1"]
    assert probe.substitute(("a",), ()) == ["a"]
    assert probe.substitute([], []) == []


SEQUENCE_ERRORS = [
    (("abc", []), TypeError, "argument 'sqls': a 'str' is not extracted as a list"),
    (({"a"}, []), TypeError, "argument 'sqls': 'set' object cannot be converted to 'Sequence'"),
    (((x for x in ["a"]), []), TypeError, "argument 'sqls': 'generator' object cannot be converted to 'Sequence'"),
    ((["a", 1], []), TypeError, "argument 'sqls': 'int' object cannot be converted to 'str'"),
    ((["a"], [["x", "y"]]), TypeError, "argument 'variables': 'list' object cannot be converted to 'tuple'"),
    ((["a"], [("x", "y", "z")]), ValueError, "expected tuple of length 2, but got tuple of length 3"),
]


@pytest.mark.parametrize("args,exc,message", SEQUENCE_ERRORS)
def test_sequence_conversion_errors(args, exc, message):
    with pytest.raises(exc) as info:
        probe.substitute(*args)
    assert str(info.value) == message


def test_optional_integers():
    assert probe.rows([("a", None, 5), ("b", 2**64 - 1, None)]) == [("a", None, 5), ("b", 2**64 - 1, None)]
    with pytest.raises(OverflowError):
        probe.rows([("a", -1, None)])
    with pytest.raises(OverflowError):
        probe.rows([("a", 2**64, None)])


class _Request:
    def __init__(self, expanded, prior_sites):
        self.expanded = expanded
        self.prior_sites = prior_sites


def test_request_read_by_attribute():
    assert probe.prepare(_Request("sql", [1, 2])) == ("sql", [1, 2])
    with pytest.raises(AttributeError):
        probe.prepare({"expanded": "sql", "prior_sites": []})
    with pytest.raises(TypeError) as info:
        probe.prepare(_Request("sql", "12"))
    assert str(info.value) == "argument 'request': failed to extract field LintPreparationRequest.prior_sites"
    assert isinstance(info.value.__cause__.__cause__, TypeError)


@pytest.mark.parametrize("text,pos,expected", [("\u00a0x", 0, 2), ("  ", 0, 2), ("ab", 1, 1), ("\u3000\u2028z", 0, 6)])
def test_skip_unicode_whitespace(text, pos, expected):
    assert probe.skip_ws(text, pos) == expected


def test_calls_from_many_threads():
    errors = []

    def work(i):
        try:
            for _ in range(200):
                assert probe.echo_json(str(i)) == str(i)
        except Exception as exc:  # pragma: no cover - reported below
            errors.append(exc)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
