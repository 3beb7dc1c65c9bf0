"""Arguments of the header, project-variable and reference functions: binding
by position or keyword, and the exact errors of wrong types and shapes."""
import pytest

import vantrel._native as native

CALL_ERRORS = [
    # (function, args, kwargs, exception, message)
    ("tokenize_model_header", (), {}, TypeError,
     "tokenize_model_header() missing 1 required positional argument: 'header'"),
    ("tokenize_model_header", (None,), {}, TypeError,
     "argument 'header': 'NoneType' object cannot be converted to 'str'"),
    ("tokenize_model_header", (b"a",), {}, TypeError, "argument 'header': 'bytes' object cannot be converted to 'str'"),
    ("parse_model_headers", ("a 1",), {}, TypeError, "argument 'headers': a 'str' is not extracted as a list"),
    ("parse_model_headers", ((h for h in ["a 1"]),), {}, TypeError,
     "argument 'headers': 'generator' object cannot be converted to 'Sequence'"),
    ("parse_model_headers", ({"a 1"},), {}, TypeError,
     "argument 'headers': 'set' object cannot be converted to 'Sequence'"),
    ("parse_model_headers", (["a 1", 2],), {}, TypeError,
     "argument 'headers': 'int' object cannot be converted to 'str'"),
    ("parse_model_headers", ([],), {"extra": 1}, TypeError,
     "parse_model_headers() got an unexpected keyword argument 'extra'"),
    ("substitute_static_project_vars", ([],), {}, TypeError,
     "substitute_static_project_vars() missing 1 required positional argument: 'variables'"),
    ("substitute_static_project_vars", ("select @@x", []), {}, TypeError,
     "argument 'sqls': a 'str' is not extracted as a list"),
    ("substitute_static_project_vars", ([1], []), {}, TypeError,
     "argument 'sqls': 'int' object cannot be converted to 'str'"),
    ("substitute_static_project_vars", ([], 5), {}, TypeError,
     "argument 'variables': 'int' object cannot be converted to 'Sequence'"),
    ("substitute_static_project_vars", ([], [["x", "1"]]), {}, TypeError,
     "argument 'variables': 'list' object cannot be converted to 'tuple'"),
    ("substitute_static_project_vars", ([], [("x", 1)]), {}, TypeError,
     "argument 'variables': 'int' object cannot be converted to 'str'"),
    ("substitute_static_project_vars", ([], [("x", "1", "2")]), {}, ValueError,
     "expected tuple of length 2, but got tuple of length 3"),
    ("extract_static_sql_references", (1,), {}, TypeError,
     "argument 'sql': 'int' object cannot be converted to 'str'"),
    ("extract_static_sql_references", ("a", "b"), {}, TypeError,
     "extract_static_sql_references() takes 1 positional arguments but 2 were given"),
]


@pytest.mark.parametrize("name,args,kwargs,exc,message", CALL_ERRORS)
def test_argument_errors(name, args, kwargs, exc, message):
    with pytest.raises(exc) as info:
        getattr(native, name)(*args, **kwargs)
    assert type(info.value) is exc
    assert str(info.value) == message


KEYWORD_CALLS = [
    ("tokenize_model_header", ("a",), {"header": "a"}),
    ("parse_model_headers", (["a 1"],), {"headers": ["a 1"]}),
    ("substitute_static_project_vars", (["@@x"], [("x", "1")]), {"variables": [("x", "1")], "sqls": ["@@x"]}),
    ("extract_static_sql_references", ("__ref('a')",), {"sql": "__ref('a')"}),
]


@pytest.mark.parametrize("name,args,kwargs", KEYWORD_CALLS)
def test_position_and_keyword_agree(name, args, kwargs):
    fn = getattr(native, name)
    assert fn(*args) == fn(**kwargs)


@pytest.mark.parametrize("name,args", [
    ("tokenize_model_header", ("\ud800",)),
    ("parse_model_headers", (["\ud800"],)),
    ("substitute_static_project_vars", (["\ud800"], [])),
    ("extract_static_sql_references", ("\ud800",)),
])
def test_lone_surrogate_raises_unicode_encode_error(name, args):
    with pytest.raises(UnicodeEncodeError):
        getattr(native, name)(*args)


def test_str_subclasses_are_accepted():
    class Text(str):
        pass

    assert native.tokenize_model_header(Text("a")) == [(1, "a", 0), (0, "", 1)]
    assert native.substitute_static_project_vars([Text("@@x")], [(Text("x"), Text("y"))]) == [(1, "y")]


def test_headers_from_a_sequence_that_makes_new_strings():
    # Each item is a new object that only the call keeps alive.
    class Fresh:
        def __len__(self):
            return 3

        def __getitem__(self, i):
            if i >= 3:
                raise IndexError
            return "".join(["k", str(i), " v"])

    assert [r[0] for r in native.parse_model_headers(Fresh())] == [{"k0": ("word", "v")}, {"k1": ("word", "v")},
                                                                   {"k2": ("word", "v")}]
