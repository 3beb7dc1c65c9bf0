"""Hostile inputs at the module boundary.

Every module function that answers is one row of FUNCTIONS, naming the kind
of each of its parameters. A kind brings a valid value and the hostile values
a caller may hand in: wrong types, lying sequences, NUL, lone surrogates,
huge and deep texts, links and FIFOs. Each call must end promptly in an
answer or in the exception the case names. Cases that would take the
interpreter down, freeze it or exhaust memory if the boundary regressed run
in a child process under a memory cap and a time limit, so that such a
regression fails its case instead of the whole run.

A new function joins with one row; a new kind of parameter with one Kind.
"""
import json
import os
import pathlib
import resource
import subprocess
import sys
import threading

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHILD_MEMORY = 3 << 30  # bytes of address space for an isolated case
CHILD_SECONDS = 60
HUGE = 20 << 20  # characters of a huge text
DEEP = 1 << 20  # nesting of a deep text


# --- Expectations -----------------------------------------------------------

ANSWER = "answer"  # returns a value
CLEAN = "clean"  # returns a value or raises ValueError


class Raises:
    """The call raises exactly `exc`; `message` ({param}, {file} filled in)
    is the whole text when given."""

    def __init__(self, exc, message=None):
        self.exc = exc
        self.message = message

    def __repr__(self):
        return f"Raises({self.exc.__name__}, {self.message!r})"


def type_error(kind):
    """The binding's text for an argument of the wrong type."""
    return lambda type_name: Raises(TypeError, f"argument '{{param}}': '{type_name}' object cannot be converted "
                                               f"to '{kind}'")


# --- Cases ------------------------------------------------------------------

class Context:
    """What a case may build on: a project folder of its own."""

    def __init__(self, folder: pathlib.Path):
        self.dir = folder
        self.file = folder / "vantrel_project.toml"


class Case:
    def __init__(self, label, make, expect, isolated=False):
        self.label = label
        self.make = make  # Context -> the argument
        self.expect = expect
        self.isolated = isolated


def wrong_types(kind, values=(None, 1, 1.5, b"x", bytearray(b"x"), object())):
    expect = type_error(kind)
    return [Case(f"type-{type(v).__name__}", lambda ctx, v=v: v, expect(type(v).__name__)) for v in values]


# Sequences that lie about themselves. Each yields the valid item it is
# given; module level, so that a child process can build them too.
class LenRaises:
    def __init__(self, item):
        self.item = item

    def __len__(self):
        raise KeyError("len")

    def __getitem__(self, i):
        if i > 0:
            raise IndexError
        return self.item


class LenIs:
    """Announces `n` items; `count` items follow (None: they never end)."""

    def __init__(self, item, n, count):
        self.item, self.n, self.count = item, n, count

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        if self.count is not None and i >= self.count:
            raise IndexError
        return self.item


class LenFailsItemsEndless:
    """`__len__` fails and `__getitem__` never raises IndexError."""

    def __init__(self, item):
        self.item = item

    def __len__(self):
        return 1 // 0

    def __getitem__(self, i):
        return self.item


class IterRaises:
    def __init__(self, item):
        self.item = item

    def __len__(self):
        return 2

    def __getitem__(self, i):
        if i == 0:
            return self.item
        raise LookupError("second item")


class TextSubclass(str):
    pass


class Kind:
    def valid(self, ctx):
        raise NotImplementedError

    def cases(self):
        raise NotImplementedError


class Text(Kind):
    """A `str` argument holding any text."""

    def __init__(self, valid):
        self.value = valid

    def valid(self, ctx):
        return self.value

    def cases(self):
        return wrong_types("str", (None, 1, 1.5, b"x", bytearray(b"x"), ["x"], object())) + [
            Case("lone-surrogate", lambda ctx: "a\ud800b", Raises(UnicodeEncodeError)),
            Case("subclass", lambda ctx: TextSubclass(self.value), ANSWER),
            Case("nul", lambda ctx: "a\x00b" + self.value, CLEAN),
            Case("non-bmp", lambda ctx: "\U0010ffff\u0085\u2028" + self.value, CLEAN),
            Case("empty", lambda ctx: "", CLEAN),
            Case("huge", lambda ctx: "a " * (HUGE // 2), CLEAN, isolated=True),
            Case("deep-parens", lambda ctx: "(" * DEEP, CLEAN, isolated=True),
            Case("deep-brackets", lambda ctx: "[" * DEEP + "]" * DEEP, CLEAN, isolated=True),
        ]


class OptionalText(Text):
    """A `str` argument that may be None."""

    def cases(self):
        return [c for c in super().cases() if c.label != "type-NoneType"] + [
            Case("none", lambda ctx: None, ANSWER),
        ]


class Json(Text):
    """A `str` argument holding a JSON request (for the `_json` functions)."""

    def cases(self):
        return super().cases() + [
            Case("not-json", lambda ctx: "{", Raises(ValueError)),
            Case("deep-arrays", lambda ctx: "[" * DEEP, Raises(ValueError), isolated=True),
            Case("deep-objects", lambda ctx: '{"a":' * DEEP, Raises(ValueError), isolated=True),
            Case("huge-string", lambda ctx: '{"a":"' + "x" * HUGE + '"}', CLEAN, isolated=True),
        ]


class Sequence(Kind):
    """A sequence argument; `item` is a valid element, `item_kind` the name
    the binding gives the element's expected type."""

    def __init__(self, item, item_kind, item_cases=()):
        self.item = item
        self.item_kind = item_kind
        self.item_cases = list(item_cases)

    def valid(self, ctx):
        return [self.item]

    def cases(self):
        item = self.item
        not_sequence = type_error("Sequence")
        return [
            Case("str", lambda ctx: "x", Raises(TypeError, "argument '{param}': a 'str' is not extracted as a list")),
            Case("generator", lambda ctx: (x for x in [item]), not_sequence("generator")),
            Case("set", lambda ctx: {1}, not_sequence("set")),
            Case("dict", lambda ctx: {0: item}, not_sequence("dict")),
            Case("none", lambda ctx: None, not_sequence("NoneType")),
            Case("tuple", lambda ctx: (item, item), ANSWER),
            Case("wrong-item", lambda ctx: [item, 5], type_error(self.item_kind)("int")),
            Case("many-items", lambda ctx: [item] * 100_000, ANSWER),
            # Lying sequences: the length is asked once, as list(obj) asks it.
            Case("len-raises", lambda ctx: LenRaises(item), Raises(KeyError)),
            Case("len-impossible", lambda ctx: LenIs(item, 10**18, 1), Raises(MemoryError)),
            Case("len-past-index", lambda ctx: LenIs(item, 10**20, 1), Raises(OverflowError)),
            Case("len-negative", lambda ctx: LenIs(item, -1, 1),
                 Raises(ValueError, "__len__() should return >= 0")),
            Case("len-larger-than-items", lambda ctx: LenIs(item, 1000, 1), ANSWER),
            Case("iteration-raises", lambda ctx: IterRaises(item), Raises(LookupError, "second item")),
            # Items that never end: refused, not read until memory runs out.
            Case("len-fails-items-endless", lambda ctx: LenFailsItemsEndless(item), Raises(ZeroDivisionError),
                 isolated=True),
            Case("len-short-items-endless", lambda ctx: LenIs(item, 2, None),
                 Raises(RuntimeError, "sequence changed size during iteration"), isolated=True),
        ] + self.item_cases


class Texts(Sequence):
    def __init__(self, item):
        super().__init__(item, "str", [
            Case("item-lone-surrogate", lambda ctx: [item, "\udfff"], Raises(UnicodeEncodeError)),
            Case("item-huge", lambda ctx: ["a " * (HUGE // 2)], CLEAN, isolated=True),
            Case("item-deep", lambda ctx: ["(" * DEEP], CLEAN, isolated=True),
        ])


class Pairs(Sequence):
    """A sequence of (str, str) tuples."""

    def __init__(self, item):
        super().__init__(item, "tuple", [
            Case("item-list", lambda ctx: [list(item)], type_error("tuple")("list")),
            Case("item-triple", lambda ctx: [item + ("z",)],
                 Raises(ValueError, "expected tuple of length 2, but got tuple of length 3")),
            Case("item-holds-int", lambda ctx: [(item[0], 1)], type_error("str")("int")),
        ])


class AnalysisRequests(Sequence):
    """A sequence of (sql, placeholders) tuples."""

    def __init__(self, item):
        super().__init__(item, "tuple", [
            Case("item-list", lambda ctx: [list(item)], type_error("tuple")("list")),
            Case("item-triple", lambda ctx: [item + ({},)],
                 Raises(ValueError, "expected tuple of length 2, but got tuple of length 3")),
            Case("item-placeholders-list", lambda ctx: [(item[0], [("x", "1")])], type_error("dict")("list")),
            Case("item-placeholder-int", lambda ctx: [(item[0], {"x": 1})], type_error("str")("int")),
            Case("item-deep", lambda ctx: [("v:a[" * DEEP + "]" * DEEP, {})], CLEAN, isolated=True),
        ])


class DiagnosticRows(Sequence):
    """A sequence of (code, message, line, column, start, end, severity)."""

    def __init__(self, item):
        super().__init__(item, "tuple", [
            Case("item-list", lambda ctx: [list(item)], type_error("tuple")("list")),
            Case("item-short", lambda ctx: [item[:6]],
                 Raises(ValueError, "expected tuple of length 7, but got tuple of length 6")),
            Case("item-line-text", lambda ctx: [item[:2] + ("1",) + item[3:]], Raises(TypeError)),
            Case("item-line-negative", lambda ctx: [item[:2] + (-1,) + item[3:]], Raises(OverflowError)),
            Case("item-start-huge", lambda ctx: [item[:4] + (2**64 - 1, 2**64 - 1) + item[6:]], ANSWER),
            Case("item-start-too-big", lambda ctx: [item[:4] + (2**64, None) + item[6:]], Raises(OverflowError)),
            Case("item-message-huge", lambda ctx: [(item[0], "Unknown column 'a' " * (HUGE // 20)) + item[2:]],
                 CLEAN, isolated=True),
        ])


class NormalizationRequest:
    """What normalize_analysis_sql reads by attribute; module level so that a
    child process can build it too."""

    def __init__(self, sql='select v:a[i + 1] from __ref("t") where x = @@@x', dialect="snowflake", stubs=None,
                 placeholders=None):
        self.sql = sql
        self.dialect = dialect
        self.stubs = {"t": "db.t"} if stubs is None else stubs
        self.placeholders = {"x": "1"} if placeholders is None else placeholders


class RequestObject(Kind):
    """An object read by attribute as a NormalizationInput."""

    def valid(self, ctx):
        return NormalizationRequest()

    def cases(self):
        field = "argument '{param}': failed to extract field NormalizationInput."
        return [
            Case("none", lambda ctx: None, Raises(AttributeError)),
            Case("dict", lambda ctx: {"sql": "x"}, Raises(AttributeError)),
            Case("sql-bytes", lambda ctx: NormalizationRequest(sql=b"x"), Raises(TypeError, field + "sql")),
            Case("sql-lone-surrogate", lambda ctx: NormalizationRequest(sql="a\ud800"), Raises(TypeError, field + "sql")),
            Case("stubs-list", lambda ctx: NormalizationRequest(stubs=[("t", "x")]), Raises(TypeError, field + "stubs")),
            Case("placeholder-int", lambda ctx: NormalizationRequest(placeholders={"x": 1}),
                 Raises(TypeError, field + "placeholders")),
            Case("sql-huge", lambda ctx: NormalizationRequest(sql="a " * (HUGE // 2)), CLEAN, isolated=True),
            Case("sql-deep-brackets", lambda ctx: NormalizationRequest(sql="v:a[" * DEEP + "]" * DEEP), CLEAN,
                 isolated=True),
            Case("sql-deep-table-function", lambda ctx: NormalizationRequest(sql="__table_fn(\"f\")" + "(" * DEEP),
                 Raises(ValueError, "invalid table-function analysis input: Parenthesis"), isolated=True),
            Case("stub-huge", lambda ctx: NormalizationRequest(sql='__ref("t") ' * 1000, stubs={"t": "x" * 10_000}),
                 CLEAN, isolated=True),
        ]


class Attributes:
    def __init__(self, **fields):
        self.__dict__.update(fields)


class PreparationRequest(Kind):
    """An object whose attributes are the fields of a lint preparation request."""

    FIELDS = {"expanded": "select @@x", "before_expansion": "select @@x", "prior_sites": [0], "dialect": ""}

    def valid(self, ctx):
        return Attributes(**self.FIELDS)

    @classmethod
    def with_field(cls, **changed):
        return lambda ctx: Attributes(**dict(cls.FIELDS, **changed))

    def cases(self):
        failed = "argument '{param}': failed to extract field LintPreparationRequest."
        return [
            Case("dict", lambda ctx: dict(self.FIELDS), Raises(AttributeError)),
            Case("none", lambda ctx: None, Raises(AttributeError)),
            Case("missing-dialect", lambda ctx: Attributes(expanded="", before_expansion="", prior_sites=[]),
                 Raises(AttributeError)),
            Case("sites-str", self.with_field(prior_sites="12"), Raises(TypeError, failed + "prior_sites")),
            Case("sites-negative", self.with_field(prior_sites=[-1]), Raises(TypeError, failed + "prior_sites")),
            Case("sites-huge", self.with_field(prior_sites=[2**64]), Raises(TypeError, failed + "prior_sites")),
            Case("expanded-int", self.with_field(expanded=1), Raises(TypeError, failed + "expanded")),
            Case("expanded-surrogate", self.with_field(expanded="\ud800"), Raises(TypeError, failed + "expanded")),
            Case("site-past-end", self.with_field(prior_sites=[11]), ANSWER),
            Case("non-ascii", self.with_field(expanded="é"), ANSWER),
            Case("many-constructs", self.with_field(expanded="@@a " * (HUGE // 40)), ANSWER, isolated=True),
            Case("deep-parens", self.with_field(expanded="@m" + "(" * DEEP), ANSWER, isolated=True),
            Case("many-sites", self.with_field(prior_sites=[5] * 100_000), ANSWER),
        ]


class ProjectDir(Kind):
    """A folder holding `vantrel_project.toml`, named by a `str`."""

    def valid(self, ctx):
        ctx.file.write_text("[rules]\n", encoding="utf-8")
        return str(ctx.dir)

    @staticmethod
    def with_file(setup):
        def make(ctx):
            setup(ctx)
            return str(ctx.dir)
        return make

    @staticmethod
    def text(text):
        return ProjectDir.with_file(lambda ctx: ctx.file.write_text(text, encoding="utf-8"))

    @staticmethod
    def sparse(size):
        def setup(ctx):
            with open(ctx.file, "wb") as f:
                f.truncate(size)
        return ProjectDir.with_file(setup)

    def cases(self):
        where = "could not load rules config from {file}: "
        outside = Raises(ValueError, where + "the file is a link leading outside the project directory")

        def inside_link(ctx):
            (ctx.dir / "config").mkdir()
            (ctx.dir / "config" / "rules.toml").write_text("[rules]\n", encoding="utf-8")
            ctx.file.symlink_to("config/rules.toml")

        return wrong_types("str", (None, 1, b"/tmp", pathlib.Path("/tmp"))) + [
            Case("lone-surrogate", lambda ctx: "\ud800", Raises(UnicodeEncodeError)),
            # A NUL would cut the path short: the caller never named that file.
            Case("nul-after", lambda ctx: str(ctx.dir) + "\x00", Raises(ValueError, "embedded null byte")),
            Case("nul-passwd", lambda ctx: "/etc/passwd\x00", Raises(ValueError, "embedded null byte")),
            Case("missing", lambda ctx: str(ctx.dir / "none"),
                 Raises(ValueError, "could not load rules config from {dir}/none/vantrel_project.toml: "
                                    "No such file or directory (os error 2)")),
            Case("directory", ProjectDir.with_file(lambda ctx: ctx.file.mkdir()),
                 Raises(ValueError, where + "Is a directory (os error 21)")),
            Case("fifo", ProjectDir.with_file(lambda ctx: os.mkfifo(ctx.file)),
                 Raises(ValueError, where + "not a regular file"), isolated=True),
            Case("link-outside", ProjectDir.with_file(lambda ctx: ctx.file.symlink_to("/etc/passwd")), outside),
            Case("link-device", ProjectDir.with_file(lambda ctx: ctx.file.symlink_to("/dev/zero")), outside,
                 isolated=True),
            Case("link-loop", ProjectDir.with_file(lambda ctx: ctx.file.symlink_to(ctx.file)),
                 Raises(ValueError, where + "Too many levels of symbolic links (os error 40)")),
            Case("link-inside", ProjectDir.with_file(inside_link), ANSWER),
            Case("file-huge", ProjectDir.sparse(1 << 30),
                 Raises(ValueError, where + "the file is larger than the limit of 1048576 bytes"), isolated=True),
            Case("file-at-limit", ProjectDir.text("#" * ((1 << 20) - 1) + "\n"), ANSWER),
            Case("keys-deep", ProjectDir.text("[rules]\n" + "a." * 30000 + "b = 1\n"),
                 Raises(ValueError, where + "key path deeper than 128 keys at line 2, column 257"), isolated=True),
            Case("table-header-deep", ProjectDir.text("[rules." + "a." * 30000 + "b]\n"),
                 Raises(ValueError, where + "key path deeper than 128 keys at line 1, column 262"), isolated=True),
            Case("inline-deep", ProjectDir.text("x = " + "[" * 100_000 + "]" * 100_000 + "\n"), Raises(ValueError)),
            Case("long-line-error", ProjectDir.text("x = [" + "1, " * 300_000 + "?\n"), Raises(ValueError)),
            Case("path-huge", lambda ctx: "a/" * HUGE, Raises(ValueError)),
        ]


FUNCTIONS = {
    # function: {parameter: kind}, in the order of the parameters
    "tokenize_model_header": {"header": Text("materialized table")},
    "parse_model_headers": {"headers": Texts("a 1")},
    "substitute_static_project_vars": {"sqls": Texts("select @@x"), "variables": Pairs(("x", "1"))},
    "extract_static_sql_references": {"sql": Text("select * from __ref('a')")},
    "load_config_json": {"project_dir": ProjectDir()},
    "prepare_lint_sql": {"request": PreparationRequest()},
    "lint_sql_json": {"request_json": Json('{"version":1,"sql":"SELECT a FROM t WHERE a = NULL","dialect":""}')},
    "lint_sql_batch_json": {"request_json": Json('[{"version":1,"sql":"SELECT 1","dialect":""}]')},
    "format_sql_json": {"request_json": Json('{"version":1,"sql":"select a from t","dialect":""}')},
    "format_sql_batch_json": {"request_json": Json('[{"version":1,"sql":"SELECT 1","dialect":""}]')},
    "extract_sql_tests_json": {"request_json": Json(
        '{"tests":[{"sql":"WITH __ref__a AS (SELECT 1 AS x), __expected__b AS (SELECT 1 AS x) SELECT 1",'
        '"fileLabel":"t","mode":"model"}]}')},
    "plan_and_render_sql_tests_json": {"request_json": Json(
        '{"models":[{"name":"m","querySql":"SELECT x FROM __source(\\"s\\")"}],"tests":[{"name":"t",'
        '"fileLabel":"t.sql","payload":{"kind":"model","authoredCtes":[{"name":"__source__s","sqlBody":"SELECT 1 AS x"}],'
        '"expectedCtes":[{"name":"__expected__m","sqlBody":"SELECT 1 AS x"}],"expectedModelNames":["m"]}}]}')},
    "render_sql_test_comparisons_json": {"request_json": Json(
        '{"requests":[{"chain":[{"modelName":"m","resolvedSql":"SELECT 1 AS x","expectedCteSql":"SELECT 1 AS x"}]}]}')},
    "render_sql_test_difference_sample_json": {"request_json": Json(
        '{"step":{"modelName":"m","resolvedSql":"SELECT 1 AS x","expectedCteSql":"SELECT 2 AS x"},'
        '"direction":"unexpected","sampleLimit":5}')},
    "resolve_sql_test_chains_json": {"request_json": Json(
        '{"models":[{"name":"b","modelDependencies":["a"]},{"name":"a"}],'
        '"tests":[{"name":"t","fileLabel":"f","payload":{"kind":"model","expectedModelNames":["b"]}}]}')},
    "render_owned_skill": {"content": Text("# Skill\n"), "input_fingerprint": Text("inputs-1")},
    "skill_freshness": {"content": OptionalText("# Skill\n"), "input_fingerprint": Text("inputs-1")},
    "normalize_dialect_sql": {"sql": Text("select v:a[i + 1]"), "dialect": Text("snowflake")},
    "normalize_analysis_sql": {"request": RequestObject()},
    "binding_diagnostics": {"sql": Text("SELECT a FROM t WHERE zz > 1"), "dialect": Text("postgres"),
                            "rows": DiagnosticRows(("E201", "Unknown column 'zz' in table 't'", 1, 25, 22, 24,
                                                    "error"))},
    "validate_sql_with_schema_json": {"request_json": Json('{"sql":"SELECT a FROM t","schema":{"tables":[]}}')},
    "analyze_sql_uses_json": {"request_json": Json('{"sql":"SELECT a FROM t WHERE a","schema":{"tables":[]}}')},
    "validate_sql_with_schemas_json": {"request_json": Json('[{"sql":"SELECT a FROM t","schema":{"tables":[]}}]')},
    "normalize_analysis_sqls": {"dialect": Text("snowflake"),
                                "requests": AnalysisRequests(("select v:a[i + 1] where x = @@@x", {"x": "1"}))},
    "catalogue_json": {},
    "evaluate_json": {"request_json": Json(
        '{"version":1,"project_dir":"/nonexistent-project","config":{"select":["VNTRMODEL101"],'
        '"cache":{"enabled":false}},"models":[{"name":"a","relative_path":"models/a.sql",'
        '"query_sql":"select 1; select 2","authored_sql":""}]}')},
    "finalize_rule_findings_json": {"request_json": Json(
        '{"version":1,"project_dir":"/nonexistent-project","config":{},"evaluated_codes":["VNTRSQL001"],'
        '"findings":[{"code":"VNTRSQL001","path":"a.sql","line":1,"column":1,"message":"m","remediation":"r"}]}')},
    "selected_codes_json": {"request_json": Json('{"version":1,"config":{"select":["VNTRSQL"]},"custom_rules":[]}')},
    "query_fingerprint": {"sql": Text("select a from t"), "dialect": Text("postgres")},
    "lint_backtick_identifiers": {"dialect": Text("bigquery")},
}


# Answers that carry wall-clock figures: the keys left out when answers are
# compared with each other.
TIMED = {
    "plan_and_render_sql_tests_json": ("planningNs", "renderingNs"),
    "evaluate_json": ("built_in_ms", "custom_ms"),
}


def all_cases():
    for name, params in FUNCTIONS.items():
        for param, kind in params.items():
            for case in kind.cases():
                yield name, param, case


CASES = list(all_cases())


def find_case(name, param, label):
    for n, p, case in CASES:
        if (n, p, case.label) == (name, param, label):
            return case
    raise LookupError((name, param, label))


# --- Running a case ---------------------------------------------------------

def call(name, param, case, ctx):
    args = {p: (case.make(ctx) if p == param else kind.valid(ctx)) for p, kind in FUNCTIONS[name].items()}
    try:
        result = getattr(native, name)(**args)
    except BaseException as e:  # noqa: B902 - an escaped internal failure is a finding too
        return ["raise", type(e).__name__, str(e)]
    return ["answer", type(result).__name__]


def _limit_child():
    resource.setrlimit(resource.RLIMIT_AS, (CHILD_MEMORY, CHILD_MEMORY))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def call_isolated(name, param, case, ctx):
    code = ("import json, pathlib, sys; sys.path.insert(0, sys.argv[1]); import test_hostile_inputs as h; "
            "case = h.find_case(*sys.argv[2:5]); "
            "print(json.dumps(h.call(*sys.argv[2:4], case, h.Context(pathlib.Path(sys.argv[5])))))")
    try:
        done = subprocess.run(
            [sys.executable, "-c", code, str(ROOT / "tests"), name, param, case.label, str(ctx.dir)],
            cwd=ROOT, capture_output=True, text=True, timeout=CHILD_SECONDS, preexec_fn=_limit_child)
    except subprocess.TimeoutExpired:
        return ["timeout", CHILD_SECONDS]
    if done.returncode != 0:
        return ["died", done.returncode, done.stderr[-2000:]]
    return json.loads(done.stdout.strip().splitlines()[-1])


def check(outcome, expect, param, ctx):
    if expect == ANSWER:
        assert outcome[0] == "answer", outcome
    elif expect == CLEAN:
        assert outcome[0] == "answer" or outcome[:2] == ["raise", "ValueError"], outcome
    else:
        assert outcome[:2] == ["raise", expect.exc.__name__], (outcome, expect)
        if expect.message is not None:
            message = expect.message.format(param=param, file=ctx.file, dir=ctx.dir)
            assert outcome[2] == message


@pytest.mark.parametrize("name,param,case", CASES, ids=[f"{n}-{p}-{c.label}" for n, p, c in CASES])
def test_hostile_argument(name, param, case, tmp_path):
    ctx = Context(tmp_path)
    outcome = (call_isolated if case.isolated else call)(name, param, case, ctx)
    check(outcome, case.expect, param, ctx)


def test_every_answering_function_has_a_row():
    answering = {n for n in native.__all__ if callable(getattr(native, n)) and not isinstance(getattr(native, n), type)}
    assert answering == set(FUNCTIONS)


def test_error_texts_stay_short(tmp_path):
    """A TOML error quotes one line of the file, cut to a width; the rest of
    a huge line never comes back through the exception."""
    case = find_case("load_config_json", "project_dir", "long-line-error")
    outcome = call("load_config_json", "project_dir", case, Context(tmp_path))
    assert outcome[:2] == ["raise", "ValueError"]
    lines = outcome[2].split("\n")
    assert max(len(line) for line in lines) < 200, outcome[2][:500]


# --- Concurrent calls -------------------------------------------------------

def test_concurrent_calls_agree_with_serial_calls(tmp_path):
    """Every function from eight threads at once, valid calls interleaved
    with refused ones: each answer equals the serial answer, each refusal
    is the serial refusal."""
    jobs = []
    for i, (name, params) in enumerate(FUNCTIONS.items()):
        ctx = Context(tmp_path / f"f{i}")
        ctx.dir.mkdir()
        valid = {p: kind.valid(ctx) for p, kind in params.items()}
        # A function without parameters is refused an extra argument.
        first = next(iter(params), "unexpected")
        refused = dict(valid, **{first: 12345})
        jobs.append((name, getattr(native, name), valid, refused))

    def outcome(name, fn, args):
        try:
            answer = fn(**args)
        except Exception as e:
            return ("raise", type(e).__name__, str(e))
        if name in TIMED:
            answer = {k: v for k, v in json.loads(answer).items() if k not in TIMED[name]}
        return ("answer", answer)

    expected = [(outcome(name, fn, valid), outcome(name, fn, refused)) for name, fn, valid, refused in jobs]
    failures = []

    def work(seed):
        for round_ in range(150):
            k = (seed + round_) % len(jobs)
            name, fn, valid, refused = jobs[k]
            got = (outcome(name, fn, valid), outcome(name, fn, refused))
            if got != expected[k]:
                failures.append((k, got, expected[k]))
                return

    threads = [threading.Thread(target=work, args=(s,)) for s in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
