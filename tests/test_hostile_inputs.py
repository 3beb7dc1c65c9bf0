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
import time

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
    "analyze_column_references_json": {"request_json": Json(
        '{"sql":"SELECT a FROM t","schema":{"tables":[]},"column":"a","target_tables":["t"]}')},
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
    "analyze_queries_json": {"request_json": Json('{"requests":[{"sql":"SELECT a FROM t"}]}')},
    "analyze_project_queries_json": {"request_json": Json(
        '{"requests":[{"sql":"SELECT a FROM t","references":{"t":{"resourceType":"model","resourceName":"m"}}}]}')},
    "analyze_project_queries_compact_json": {"request_json": Json(
        '{"queries":[{"sql":"SELECT a FROM t"}],"templates":[{"queryIndex":0}],'
        '"projections":[{"templateIndex":0,"resourceNames":{"model":"m"}}]}')},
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


# --- What a hostile or careless caller met: one row per mend ------------------
#
# Rows that could take the interpreter down, hang it or exhaust memory if the
# mend regressed run in a child process under the caps above.

def run_child(code, seconds=CHILD_SECONDS, memory=CHILD_MEMORY):
    """Runs `code` in a fresh interpreter (ROOT and tests/ on the path) under
    a memory cap; gives (exit status, stdout, stderr, seconds taken)."""
    import time

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    started = time.monotonic()
    done = subprocess.run([sys.executable, "-c", code], cwd=ROOT, capture_output=True, text=True, timeout=seconds,
                          preexec_fn=limit, env=dict(os.environ, PYTHONPATH=f"{ROOT}:{ROOT / 'tests'}"))
    return done.returncode, done.stdout, done.stderr, time.monotonic() - started


def raises_value_error(fn, *args):
    with pytest.raises(ValueError) as e:
        fn(*args)
    return str(e.value)


# SQL tests: models in a line, each reading the one before through __ref.

def chain_request(n, dialect="duckdb"):
    models = [{"name": "m0", "querySql": 'SELECT id, v FROM __source("raw")'}] + [
        {"name": f"m{i}", "querySql": f'SELECT id, v + 1 AS v FROM __ref("m{i - 1}")', "modelDependencies": [f"m{i - 1}"]}
        for i in range(1, n)]
    raw = "SELECT * FROM (VALUES (1, 10), (2, 20)) AS t(id, v)"
    expected = f"SELECT * FROM (VALUES (1, {10 + n - 1}), (2, {20 + n - 1})) AS t(id, v)"
    test = {"name": "t", "fileLabel": "t.sql", "payload": {
        "kind": "model", "authoredCtes": [{"name": "__source__raw", "sqlBody": raw}],
        "expectedCtes": [{"name": f"__expected__m{n - 1}", "sqlBody": expected}], "expectedModelNames": [f"m{n - 1}"]}}
    return {"models": models, "tests": [test], "sqlAnalysisDialect": dialect}


def comparison_rows(sql):
    import duckdb
    return [tuple(r[1:]) for r in duckdb.connect().execute(sql).fetchall()]


@pytest.mark.parametrize("n", [3, 12])
def test_model_chain_renders_each_upstream_model_once(n):
    """Each model of the chain is one CTE of the rendered query, not a copy
    inside every model downstream: the text grows with the chain, and the
    query still computes the chain (no difference in DuckDB)."""
    [artifact] = json.loads(native.plan_and_render_sql_tests_json(json.dumps(chain_request(n))))["artifacts"]
    sql = artifact["sql"]
    assert [sql.count(f"__ref__m{i} AS (") for i in range(n - 1)] == [1] * (n - 1)
    assert comparison_rows(sql) == [(f"m{n - 1}", 2, 2, 0, 0)]


def test_model_chain_of_a_hundred_models_stays_small():
    code = ("import json, test_hostile_inputs as h, vantrel._native as n; "
            "print(len(json.loads(n.plan_and_render_sql_tests_json(json.dumps(h.chain_request(125))))"
            "['artifacts'][0]['sql']))")
    status, out, err, _ = run_child(code)
    assert status == 0, err
    # About 60 bytes per model CTE and its name: linear, not doubling.
    assert int(out) < 125 * 200


# Names that no engine reads when they are pasted into a CTE name raw.
AWKWARD_NAMES = ["orders-daily", "raw; DROP TABLE y", "two words", "dotted.name", "o'brien", "back`tick", "select"]


@pytest.mark.parametrize("name", AWKWARD_NAMES)
def test_reference_names_are_written_as_quoted_cte_names(name):
    mock = 'SELECT * FROM (VALUES (1)) AS t(id)'
    models = [{"name": name, "querySql": f'SELECT id FROM __source("{name}")'},
              {"name": "top", "querySql": f'SELECT id FROM __ref("{name}")', "modelDependencies": [name]}]
    for analysis in (True, False):
        test = {"name": "t", "fileLabel": "t.sql", "payload": {
            "kind": "model", "authoredCtes": [{"name": f"__source__{name}", "sqlBody": mock}],
            "expectedCtes": [{"name": "__expected__top", "sqlBody": "SELECT 1 AS id"}],
            "expectedModelNames": ["top"]}}
        request = {"models": models, "tests": [test], "sqlAnalysisDialect": "duckdb", "sqlAnalysisEnabled": analysis}
        [artifact] = json.loads(native.plan_and_render_sql_tests_json(json.dumps(request)))["artifacts"]
        assert artifact["warnings"] == []
        assert comparison_rows(artifact["sql"]) == [("top", 1, 1, 0, 0)]
        if name != "select":
            assert f'"__source__{name}"' in artifact["sql"]


@pytest.mark.parametrize("mock_name", ["__source__raw__customers", "__source__raw.customers"])
def test_a_source_in_a_schema_can_be_mocked(mock_name):
    models = [{"name": "m", "querySql": 'SELECT id FROM __source("raw.customers")'}]
    test = {"name": "t", "fileLabel": "t.sql", "payload": {
        "kind": "model", "authoredCtes": [{"name": mock_name, "sqlBody": "SELECT 7 AS id"}],
        "expectedCtes": [{"name": "__expected__m", "sqlBody": "SELECT 7 AS id"}], "expectedModelNames": ["m"]}}
    for analysis in (True, False):
        request = {"models": models, "tests": [test], "sqlAnalysisDialect": "duckdb", "sqlAnalysisEnabled": analysis}
        [artifact] = json.loads(native.plan_and_render_sql_tests_json(json.dumps(request)))["artifacts"]
        assert artifact["warnings"] == []
        assert comparison_rows(artifact["sql"]) == [("m", 1, 1, 0, 0)]


MODEL_TEST = {"name": "t", "fileLabel": "t.sql", "payload": {
    "kind": "model", "authoredCtes": [{"name": "__source__s", "sqlBody": "SELECT 1 AS x"}],
    "expectedCtes": [{"name": "__expected__m", "sqlBody": "SELECT 1 AS x"}], "expectedModelNames": ["m"]}}
NO_SQL = ("test 't' renders no SQL: no model of its chain has expected rows and it has no assertion, so it cannot "
          "fail")


# A misspelled key: (function, request, what the answer must say).
SILENT_KEYS = [
    ("plan_and_render_sql_tests_json",
     {"models": [{"name": "m", "querySql": 'SELECT x FROM __source("s")'}], "tests": [dict(MODEL_TEST, payload={
         "kind": "model", "authoredCtes": MODEL_TEST["payload"]["authoredCtes"],
         "expectedCte": MODEL_TEST["payload"]["expectedCtes"], "expectedModelName": ["m"]})]},
     ["test 't' mock __source__s is unreachable", "test 't': unknown key `expectedCte` in TestPayload is ignored",
      "test 't': unknown key `expectedModelName` in TestPayload is ignored", NO_SQL]),
    ("render_sql_test_comparisons_json", {"requests": [{"chains": [{"modelName": "m", "resolvedSql": "SELECT 1"}]}]},
     ["unknown key `chains` in RenderRequest is ignored",
      "nothing is rendered: no chain step has expected rows and there is no assertion, so the comparison cannot fail"]),
    ("render_sql_test_difference_sample_json",
     {"step": {"modelName": "m", "resolvedSql": "SELECT 1", "expected": "SELECT 1"}, "direction": "missing",
      "sampleLimit": 1},
     ["unknown key `expected` in ChainStep is ignored",
      "nothing is rendered: the step has no expectedCteSql to sample differences against"]),
    ("resolve_sql_test_chains_json",
     {"models": [], "tests": [{"name": "t", "fileLabel": "f", "payload": {"kind": "model", "expectedModels": ["m"]}}]},
     ["test 't': unknown key `expectedModels` in TestPayload is ignored"]),
]


@pytest.mark.parametrize("name,request_,said", SILENT_KEYS, ids=[r[0] for r in SILENT_KEYS])
def test_a_test_that_checks_nothing_is_reported(name, request_, said):
    answer = json.loads(getattr(native, name)(json.dumps(request_)))
    if name == "plan_and_render_sql_tests_json":
        warnings = [w["message"] for w in answer["artifacts"][0]["warnings"]]
        assert answer["artifacts"][0]["sql"] == ""
    elif name == "render_sql_test_comparisons_json":
        [one] = answer
        warnings = one["warnings"]
        assert one["sql"] == ""
    else:
        warnings = answer["warnings"]
    assert warnings == said


def test_well_formed_requests_carry_no_warnings():
    models = [{"name": "m", "querySql": 'SELECT x FROM __source("s")'}]
    answer = json.loads(native.plan_and_render_sql_tests_json(json.dumps({"models": models, "tests": [MODEL_TEST]})))
    assert "warnings" not in answer and answer["artifacts"][0]["warnings"] == []
    assert comparison_rows(answer["artifacts"][0]["sql"]) == [("m", 1, 1, 0, 0)]


def test_a_dependency_cycle_is_reported():
    models = [{"name": "a", "modelDependencies": ["b"]}, {"name": "b", "modelDependencies": ["a"]}]
    tests = [{"name": "t", "fileLabel": "f", "payload": {"kind": "model", "expectedModelNames": ["a"]}}]
    answer = json.loads(native.resolve_sql_test_chains_json(json.dumps({"models": models, "tests": tests})))
    assert answer == {"chains": [["b", "a"]], "warnings": [
        "test 't': its models depend on each other in a cycle (a -> b -> a); 'b' is computed before 'a', which it "
        "reads"]}


# Authored helpers named like generated CTEs but not among their names, and
# an expected SQL of two statements.
def test_helpers_named_almost_like_generated_ctes_are_kept():
    models = [{"name": "m", "querySql": 'SELECT x FROM __source("s")'}]
    test = {"name": "t", "fileLabel": "t.sql", "payload": {
        "kind": "model", "authoredCtes": [{"name": "__source__s", "sqlBody": "SELECT 1 AS x"},
                                          {"name": "__actual_x", "sqlBody": "SELECT 1 AS x"},
                                          {"name": "__expected_rows", "sqlBody": "SELECT x FROM __actual_x"}],
        "expectedCtes": [{"name": "__expected__m", "sqlBody": "SELECT x FROM __expected_rows"}],
        "expectedModelNames": ["m"]}}
    for analysis in (True, False):
        request = {"models": models, "tests": [test], "sqlAnalysisDialect": "duckdb", "sqlAnalysisEnabled": analysis}
        [artifact] = json.loads(native.plan_and_render_sql_tests_json(json.dumps(request)))["artifacts"]
        assert comparison_rows(artifact["sql"]) == [("m", 1, 1, 0, 0)]


def test_expected_sql_of_two_statements_has_no_expected_columns():
    models = [{"name": "m", "querySql": 'SELECT x FROM __source("s")'}]
    payload = dict(MODEL_TEST["payload"], expectedCtes=[{"name": "__expected__m", "sqlBody": "SELECT 1 AS x; SELECT 2"}])
    request = {"models": models, "tests": [dict(MODEL_TEST, payload=payload)], "renderSql": False}
    [artifact] = json.loads(native.plan_and_render_sql_tests_json(json.dumps(request)))["artifacts"]
    assert artifact["chain"][0]["expectedColumns"] is None


# The project walk of custom rules, the rules cache and the custom host.

CUSTOM_RULE = {"code": "XVNTRACME002", "family": "acme", "slug": "x", "message": "m", "remediation": "r",
               "enabled_by_default": True, "implementation_fingerprint": "1", "project_wide": True,
               "project_dependent": False, "test_case_count": 1}


def custom_request(project, program, arguments, timeout=20000, cache=False):
    return {"version": 1, "project_dir": str(project), "dialect": "postgres",
            "config": {"select": ["XVNTR"], "cache": {"enabled": cache}}, "models": [],
            "custom_rules": [CUSTOM_RULE],
            "custom_host": {"program": program, "arguments": arguments, "timeout_millis": timeout,
                            "runtime_version": "1.0", "payload": {}}}


def host_script(tmp_path, body):
    """A host that runs `body` (sh), then answers with no findings."""
    script = tmp_path / "host.sh"
    reply = json.dumps({"protocol": 1, "runtime_version": "1.0", "messages": [], "payload": []})
    script.write_text(f"#!/bin/sh\ncat >/dev/null\n{body}\nprintf '%s' '{reply}'\n")
    script.chmod(0o755)
    return str(script)


def linked_levels(project, depth):
    """`depth` folders, each with a model file, and two links in the project
    folder and in each folder to the next one: 2^depth roads to the last."""
    level = project
    for d in range(depth):
        nxt = project / f"l{d}"
        nxt.mkdir(parents=True)
        (nxt / "m.sql").write_text(f"select {d}\n")
        (level / "a").symlink_to(nxt)
        (level / "b").symlink_to(nxt)
        level = nxt


def test_links_two_to_a_level_walk_each_folder_once(tmp_path):
    """Eighteen levels with two links each to the next: 2^18 roads, one
    walk per folder."""
    project = tmp_path / "p"
    linked_levels(project, 18)
    request = custom_request(project, host_script(tmp_path, ""), [])
    code = f"import vantrel._native as n; n.evaluate_json({json.dumps(json.dumps(request))}); print('ok')"
    status, out, err, took = run_child(code, seconds=20)
    assert (status, out) == (0, "ok\n"), err
    assert took < 10


def test_a_folder_that_cannot_be_read_is_named(tmp_path):
    if os.geteuid() == 0:
        # Root reads every folder: a folder is made unreadable by a loop instead.
        (tmp_path / "p" / "models").mkdir(parents=True)
        (tmp_path / "p" / "models" / "loop").symlink_to(tmp_path / "p" / "models")
        folder, reason = tmp_path / "p" / "models" / "loop", "Too many levels of symbolic links (os error 40)"
    else:
        folder = tmp_path / "p" / "secret"
        folder.mkdir(parents=True)
        folder.chmod(0)
        reason = "Permission denied (os error 13)"
    request = custom_request(tmp_path / "p", host_script(tmp_path, ""), [])
    assert raises_value_error(native.evaluate_json, json.dumps(request)) == (
        f"could not read rules project directory: {folder}: {reason}")


def process_alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def descendant_pids(tmp_path):
    return [int(p.read_text()) for p in sorted(tmp_path.glob("*.pid"))]


# Hosts that leave processes behind, out of their process group. Each host
# ends only once what it left has written its pid (on a loaded machine the
# supervisor could otherwise end it before it wrote a byte).
WAIT_FOR_PID = "\nuntil [ -s {dir}/%s.pid ]; do sleep 0.01; done"
LEFT_BEHIND = [
    # A child in a session of its own that keeps standard output open.
    ("setsid", "setsid sh -c 'echo $$ > {dir}/session.pid; exec sleep 60' &" + WAIT_FOR_PID % "session"),
    # A daemon: forked twice, its parent gone, every stream closed.
    ("daemon", "( sh -c 'echo $$ > {dir}/daemon.pid; exec sleep 60' </dev/null >/dev/null 2>&1 & )" + WAIT_FOR_PID % "daemon"),
]


@pytest.mark.parametrize("label,body", LEFT_BEHIND, ids=[r[0] for r in LEFT_BEHIND])
def test_what_a_host_leaves_behind_is_ended_and_nothing_leaks(tmp_path, label, body):
    project = tmp_path / "p"
    project.mkdir()
    request = json.dumps(custom_request(project, host_script(tmp_path, body.format(dir=tmp_path)), []))
    threads = lambda: len(os.listdir("/proc/self/task"))  # noqa: E731
    fds = lambda: len(os.listdir("/proc/self/fd"))  # noqa: E731
    native.evaluate_json(request)  # the first call may start what lives as long as the process
    before = (threads(), fds())
    for _ in range(3):
        answer = json.loads(native.evaluate_json(request))
        assert answer["faults"] == []
        pids = descendant_pids(tmp_path)
        assert pids and not any(process_alive(p) for p in pids), label
    assert (threads(), fds()) == before


def test_a_caller_that_ignores_sigchld_still_runs_hosts(tmp_path):
    project = tmp_path / "p"
    project.mkdir()
    request = custom_request(project, host_script(tmp_path, "sleep 0.1"), [])
    code = ("import json, signal, vantrel._native as n; signal.signal(signal.SIGCHLD, signal.SIG_IGN); "
            f"print(json.loads(n.evaluate_json({json.dumps(json.dumps(request))}))['faults'])")
    status, out, err, _ = run_child(code)
    assert (status, out) == (0, "[]\n"), err


def test_ctrl_c_ends_a_hanging_host_at_once(tmp_path):
    project = tmp_path / "p"
    project.mkdir()
    request = custom_request(project, host_script(tmp_path, f"echo $$ > {tmp_path}/host.pid; sleep 60"), [],
                             timeout=60000)
    code = ("import json, os, signal, threading, time, vantrel._native as n\n"
            "threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT)).start()\n"
            "start = time.monotonic()\n"
            f"try:\n    n.evaluate_json({json.dumps(json.dumps(request))})\n"
            "except KeyboardInterrupt:\n    print('interrupted', round(time.monotonic() - start, 1))\n")
    status, out, err, _ = run_child(code)
    assert status == 0, err
    word, seconds = out.split()
    assert word == "interrupted" and float(seconds) < 3
    assert not process_alive(int((tmp_path / "host.pid").read_text()))


def test_ctrl_c_ends_a_long_batch(tmp_path):
    code = ("import json, os, signal, threading, time, vantrel._native as n\n"
            "sql = 'SELECT ' + ', '.join(f'a{i} + 1' for i in range(3000)) + ' FROM t'\n"
            # Sized from a timed small batch, so the whole batch takes about
            # five seconds whatever the machine: finishing first proves nothing.
            "item = {'version': 1, 'sql': sql, 'dialect': ''}\n"
            "t0 = time.monotonic(); n.lint_sql_batch_json(json.dumps([item] * 16))\n"
            "count = max(400, int(16 * 5 / max(time.monotonic() - t0, 1e-3)))\n"
            "r = json.dumps([item] * count)\n"
            "threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT)).start()\n"
            "start = time.monotonic()\n"
            "try:\n    n.lint_sql_batch_json(r)\n    print('finished', round(time.monotonic() - start, 1))\n"
            "except KeyboardInterrupt:\n    print('interrupted', round(time.monotonic() - start, 1))\n")
    status, out, err, _ = run_child(code)
    assert status == 0, err
    word, seconds = out.split()
    assert word == "interrupted" and float(seconds) < 2.5


# The rules cache stays inside the project, and a request names its project.
def outside_link(project, tmp_path, relative):
    outside = tmp_path / "outside"
    outside.mkdir()
    link = project / relative
    link.parent.mkdir(parents=True, exist_ok=True)
    link.symlink_to(outside)
    return outside


CACHE_PLACES = [
    ("target", "could not use the rules cache: {p}/target is a link leading outside the project directory"),
    ("target/rules-cache", "could not use the rules cache: {p}/target/rules-cache is a link leading outside the "
                           "project directory"),
    ("target/rules-cache/bulk", "could not use the rules cache: {p}/target/rules-cache/bulk is a link leading outside "
                                "the project directory"),
]


@pytest.mark.parametrize("relative,message", CACHE_PLACES, ids=[r[0] for r in CACHE_PLACES])
def test_the_rules_cache_is_never_written_outside_the_project(tmp_path, relative, message):
    project = tmp_path / "p"
    project.mkdir()
    outside = outside_link(project, tmp_path, relative)
    request = {"version": 1, "project_dir": str(project), "config": {"select": ["VNTRMODEL101"]},
               "models": [{"name": "a", "relative_path": "models/a.sql", "query_sql": "select 1",
                           "authored_sql": "select 1"}]}
    assert raises_value_error(native.evaluate_json, json.dumps(request)) == message.format(p=project)
    assert list(outside.rglob("*")) == []


MISSING_PROJECT = "invalid rules request: project_dir is missing or empty; the rules cache needs the project folder"


@pytest.mark.parametrize("request_", [{}, {"project_dir": ""}], ids=["absent", "empty"])
def test_a_request_without_a_project_folder_is_refused_where_it_needs_one(tmp_path, request_):
    base = {"version": 1, "config": {"select": ["VNTRMODEL101"]},
            "models": [{"name": "a", "relative_path": "models/a.sql", "query_sql": "select 1", "authored_sql": ""}]}
    cwd = os.getcwd()
    os.chdir(tmp_path)
    try:
        assert raises_value_error(native.evaluate_json, json.dumps(dict(base, **request_))) == MISSING_PROJECT
        # Without the cache nothing needs the folder.
        no_cache = dict(base, **request_, config={"select": ["VNTRMODEL101"], "cache": {"enabled": False}})
        json.loads(native.evaluate_json(json.dumps(no_cache)))
    finally:
        os.chdir(cwd)
    assert list(tmp_path.iterdir()) == []


# One size rule, before any work: (function, argument builder).
OVERSIZED = [
    ("format_sql_json", lambda big: json.dumps({"version": 1, "sql": "SELECT '" + big + "'", "dialect": ""})),
    ("normalize_dialect_sql", lambda big: ("select v:a[i + 1] " * (len(big) // 17), "snowflake")),
    ("prepare_lint_sql", lambda big: Attributes(expanded=big, before_expansion="", prior_sites=[], dialect="")),
]


@pytest.mark.parametrize("name,make", OVERSIZED, ids=[r[0] for r in OVERSIZED])
def test_texts_past_the_input_limit_are_refused_before_any_work(name, make):
    big = "x" * (HUGE // 4 * 4)
    args = make(big)
    args = args if isinstance(args, tuple) else (args,)
    if name == "format_sql_json":
        answer = json.loads(native.format_sql_json(*args))
        assert answer["changed"] is False and "exceeds configured limit 16777216" in answer["reason"]
        return
    assert "exceeds configured limit 16777216" in raises_value_error(getattr(native, name), *args)


def test_a_huge_cache_file_is_not_read(tmp_path):
    project = tmp_path / "p"
    bulk = project / "target/rules-cache/bulk"
    bulk.mkdir(parents=True)
    with open(bulk / "native.json", "wb") as f:
        f.truncate(2 << 30)
    request = {"version": 1, "project_dir": str(project), "config": {"select": ["VNTRMODEL101"]},
               "models": [{"name": "a", "relative_path": "models/a.sql", "query_sql": "select 1", "authored_sql": ""}]}
    code = (f"import json, vantrel._native as n; "
            f"print(json.loads(n.evaluate_json({json.dumps(json.dumps(request))}))['cache_misses'])")
    status, out, err, took = run_child(code, memory=1 << 30)
    assert (status, out) == (0, "1\n"), err
    # Replaced by a bucket of its own.
    assert (bulk / "native.json").stat().st_size < 4096


def test_a_huge_project_file_is_digested_in_pieces(tmp_path):
    project = tmp_path / "p"
    (project / "models").mkdir(parents=True)
    with open(project / "models" / "big.sql", "wb") as f:
        f.truncate(1 << 30)
    request = custom_request(project, host_script(tmp_path, ""), [])
    code = f"import vantrel._native as n; n.evaluate_json({json.dumps(json.dumps(request))}); print('ok')"
    status, out, err, _ = run_child(code, memory=1 << 30)
    assert (status, out) == (0, "ok\n"), err


def test_sixteen_mib_of_commas_is_refused_without_a_large_peak():
    code = ("import resource, json, vantrel._native as n\n"
            "sql = 'SELECT ' + ',' * ((16 << 20) - 8)\n"
            "try:\n    n.validate_sql_with_schema_json(json.dumps({'sql': sql, 'schema': {'tables': []}}))\n"
            "except ValueError:\n    pass\n"
            "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n")
    status, out, err, _ = run_child(code)
    assert status == 0, err
    assert int(out) < 400_000  # kilobytes


# Dialect names no entry knows: (function, arguments).
UNKNOWN_DIALECTS = [
    ("evaluate_json", lambda d: (json.dumps({"version": 1, "dialect": d, "config": {"cache": {"enabled": False}}}),)),
    ("plan_and_render_sql_tests_json",
     lambda d: (json.dumps({"models": [], "tests": [], "sqlAnalysisDialect": d}),)),
    ("render_sql_test_comparisons_json", lambda d: (json.dumps({"requests": [{"sqlAnalysisDialect": d}]}),)),
    ("render_sql_test_difference_sample_json", lambda d: (json.dumps({
        "step": {"modelName": "m", "resolvedSql": "SELECT 1"}, "direction": "missing", "sampleLimit": 1,
        "sqlAnalysisDialect": d}),)),
    ("prepare_lint_sql", lambda d: (Attributes(expanded="select 1", before_expansion="select 1", prior_sites=[],
                                               dialect=d),)),
    ("normalize_dialect_sql", lambda d: ("select 1", d)),
    ("normalize_analysis_sql", lambda d: (NormalizationRequest(dialect=d),)),
    ("normalize_analysis_sqls", lambda d: (d, [("select 1", {})])),
    ("lint_sql_json", lambda d: (json.dumps({"version": 1, "sql": "SELECT 1", "dialect": d}),)),
    ("validate_sql_with_schema_json", lambda d: (json.dumps({"sql": "SELECT 1", "dialect": d,
                                                             "schema": {"tables": []}}),)),
]


@pytest.mark.parametrize("name,make", UNKNOWN_DIALECTS, ids=[r[0] for r in UNKNOWN_DIALECTS])
def test_an_unknown_dialect_is_refused_everywhere(name, make):
    message = raises_value_error(getattr(native, name), *make("postgress"))
    assert "postgress" in message and "nknown dialect" in message


def test_an_unterminated_comment_is_no_comment_to_the_fingerprint():
    assert native.query_fingerprint("select 1 /* a */", "postgres") == native.query_fingerprint("select 1", "postgres")
    assert raises_value_error(native.query_fingerprint, "select 1 /* drop", "postgres") == (
        "SQL tokenization failed: unterminated block comment")
    # Nested comments close at their own depth in PostgreSQL.
    assert raises_value_error(native.query_fingerprint, "select 1 /* a /* b */", "postgres")


SNOWFLAKE_PATHS = [
    ("select v:a[i + 1]:b[j - 1] from t", "select GET(GET(v:a, i + 1):b, j - 1) from t"),
    ("select v:a[i + 1].c.d[j - 1] from t", "select GET(GET(v:a, i + 1).c.d, j - 1) from t"),
    ("select v:a[i + 1] + w:b[j - 1] from t", "select GET(v:a, i + 1) + GET(w:b, j - 1) from t"),
]


@pytest.mark.parametrize("sql,written", SNOWFLAKE_PATHS)
def test_every_subscript_of_a_path_is_rewritten(sql, written):
    assert native.normalize_dialect_sql(sql, "snowflake") == written


def test_an_unclosed_dollar_string_is_refused():
    assert raises_value_error(native.normalize_dialect_sql, "select $$ v:a[i + 1]", "snowflake") == (
        "invalid SQL analysis input: Quote")
    assert native.normalize_dialect_sql("select $$ v:a[i + 1] $$", "snowflake") == "select $$ v:a[i + 1] $$"


def test_uses_of_a_long_clause_are_refused_not_built():
    # One clause naming 2,500 columns: each use would repeat its 17 KB.
    where = "coalesce(" + ", ".join(f"a{i}" for i in range(2500)) + ") = 1"
    request = {"sql": f"SELECT 1 FROM t WHERE {where}",
               "schema": {"tables": [{"name": "t", "columns": [{"name": f"a{i}", "type": "int"} for i in range(2500)]}]}}
    code = ("import json, vantrel._native as n\n"
            f"try:\n    n.analyze_sql_uses_json({json.dumps(json.dumps(request))})\n"
            "except ValueError as e:\n    print(str(e))\n")
    status, out, err, _ = run_child(code, memory=2 << 30)
    assert status == 0, err
    assert out.startswith("the uses would repeat the SQL of their clauses in more than 16777216 bytes")


# A setting named by a string of any kind (dollar-quoted, N'', E'', X'') is
# written back as it was read, never with the NUL byte that separates a
# dollar quote's tag from its text.
STRING_NAMED_SETTINGS = ["SET $a$ x $a$", "SET N'abc'", "SET E'a\\nb'", "SET X'0A'"]


def format_answer(sql, dialect):
    return json.loads(native.format_sql_json(json.dumps({"version": 1, "sql": sql, "dialect": dialect})))


@pytest.mark.parametrize("sql", STRING_NAMED_SETTINGS)
def test_a_setting_named_by_a_string_is_written_as_read(sql):
    answer = format_answer(sql, "postgres")
    assert answer["formatted"], answer
    assert "\0" not in answer["sql"]
    assert answer["sql"] == sql


def test_a_reserved_word_is_no_table_option_key():
    # WITH (NOT=1) reads back as nothing: the statement is refused instead.
    answer = format_answer("CREATE UNLOGGED TABLE t NOT 1", "postgres")
    assert not answer["formatted"]
    assert "could not parse" in answer["reason"]


def test_an_empty_dictionary_attribute_list_is_written():
    first = format_answer("CREATE DICTIONARY d () PRIMARY KEY E", "clickhouse")
    assert first["formatted"], first
    assert first["sql"].startswith("CREATE DICTIONARY d ()")
    again = format_answer(first["sql"], "clickhouse")
    assert again["formatted"] and again["sql"] == first["sql"]


# T-SQL IF nested in the readings around it: each level tries a drop guard, a
# bare condition and IF ... THEN over the same inner IF, which was read again
# by every reading of every level (3^n: 14 s at 22 levels). Read once, 60
# levels take milliseconds; the answer (a reading or an error) is given.
NESTED_TSQL_IF = [
    ("object_id_guards", lambda n: "IF OBJECT_ID(" * n + "x)" + " AS INT)" * (n - 1)),
    ("if_not_then", lambda n: "IF NOT " * n + "x" + " THEN 1 END" * n),
]


@pytest.mark.parametrize("label,make", NESTED_TSQL_IF, ids=[r[0] for r in NESTED_TSQL_IF])
def test_nested_tsql_if_is_read_in_linear_time(label, make):
    request = json.dumps({"version": 1, "sql": make(60), "dialect": "tsql"})
    start = time.perf_counter()
    answer = json.loads(native.format_sql_json(request))
    assert time.perf_counter() - start < 5
    assert isinstance(answer, dict)


# An array of a subquery of an array of a subquery ...: each level typed a
# copy of the queries inside it again, twice the time with each level (20
# levels: 1.6 s; 60 would take days). The type the walk gave each subquery
# is read instead: the whole type, n arrays around DuckDB's INT, at once.
def test_arrays_of_nested_subqueries_are_typed_once():
    depth = 60
    sql = "SELECT " + "[(SELECT " * depth + "1" + ")]" * depth + " AS x"
    request = {"requests": [{"sql": sql, "dialect": "duckdb", "schema": {"tables": []}}], "workers": 1}
    start = time.perf_counter()
    answer = json.loads(native.analyze_queries_json(json.dumps(request)))
    assert time.perf_counter() - start < 5
    assert answer[0]["analysis"]["projections"][0]["typeHint"] == "INT" + "[]" * depth


# IF ... THEN IF ... THEN ... read once: each level's node was copied into
# the parser's cache of IF readings, every copy holding the levels below
# it, so that 20 chains of 500 levels (210 KB) took 1.4 GB and 16 MiB of
# them far more than any machine has. The node is cached only where the
# same tokens are read again.
IF_CHAINS = [
    ("bigquery", "IF a THEN b ELSE ", " END"),
    ("snowflake", "IF 1 THEN ", " END"),
]


@pytest.mark.parametrize("dialect,opening,closing", IF_CHAINS, ids=[r[0] for r in IF_CHAINS])
def test_chains_of_if_then_are_read_without_a_large_peak(dialect, opening, closing):
    chain = opening * 500 + "1" + closing * 500
    schema = {"tables": [{"name": "t", "columns": [{"name": "a", "type": "BOOLEAN"}, {"name": "b", "type": "INT"}]}]}
    code = ("import resource, json, vantrel._native as n\n"
            f"sql = 'SELECT ' + ', '.join([{chain!r}] * 20) + ' FROM t'\n"
            f"request = {{'sql': sql, 'dialect': {dialect!r}, 'schema': {schema!r}}}\n"
            "answer = json.loads(n.validate_sql_with_schema_json(json.dumps(request)))\n"
            "print(answer['valid'], len(answer['errors']), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n")
    status, out, err, _ = run_child(code)
    assert status == 0, err
    valid, errors, peak = out.split()
    assert (valid, errors) == ("True", "0")
    assert int(peak) < 200_000  # kilobytes


# A long quoted subscript outgrew the regular-expression JIT's stack and the
# call failed as an internal fault ("native SQL compilation panicked"): the
# match goes on in the interpreter, and the text is normalized as a short
# one is.
@pytest.mark.parametrize("quote", ['"', "'"], ids=["identifier", "string"])
def test_a_long_quoted_subscript_is_normalized_as_a_short_one(quote):
    def sql(text):
        return f"select v:a[{quote}{text}{quote}] from t"

    short = native.normalize_dialect_sql(sql("abc"), "snowflake")
    long_text = "abc" * 70000
    assert native.normalize_dialect_sql(sql(long_text), "snowflake") == short.replace("abc", long_text)


# An IF right after the ELSE of a CASE or IF ... THEN was read as a T-SQL IF
# statement that took the rest of the query as its branch, and written
# inside IIF where it did not read back. An operand comes there: without a
# THEN the IF is no operand T-SQL reads, and the text is refused; after the
# ELSE of an IF statement an IF statement still reads.
OPERAND_IFS = [
    ("if_then_else_if", "SELECT IF a THEN b ELSE IF a T", False),
    ("case_else_if", "SELECT CASE WHEN a = 1 THEN 2 ELSE IF b SELECT 1 END", False),
    ("statement_else_if", "IF @a > 1 SELECT 1 ELSE IF @a < 0 SELECT 2 ELSE SELECT 3", True),
]


@pytest.mark.parametrize("label,sql,reads", OPERAND_IFS, ids=[r[0] for r in OPERAND_IFS])
def test_an_if_after_an_expression_else_is_an_operand(label, sql, reads):
    answer = json.loads(native.format_sql_json(json.dumps({"version": 1, "sql": sql, "dialect": "tsql"})))
    assert answer["formatted"] is reads
    if not reads:
        assert "could not parse" in answer["reason"]
