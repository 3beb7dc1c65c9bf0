"""evaluate_json over small projects built in a temporary folder: the
request checks, the selection, unevaluated models, the bulk rules cache, and
custom rules through a real host program (tests/rules/custom_host.py) with
its time-out, capture limits and broken replies (host_failure_cases.jsonl).
"""
import json
import os
import pathlib
import sys

import pytest

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "tests/rules"
HOST = DATA / "custom_host.py"
HOST_FAILURES = [json.loads(line) for line in (DATA / "host_failure_cases.jsonl").read_text().splitlines()
                 if line.strip()]
UNEVALUATED_REMEDIATION = "Use supported SQL, disable SQL analysis, or explicitly ignore the affected Rule."


def model(name, sql="select 1 as id", folder="models", **extra):
    return {"name": name, "relative_path": f"{folder}/{name}.sql", "query_sql": sql, "authored_sql": sql, **extra}


def custom_rule(code, project_wide=False, project_dependent=False):
    # One harness case, so that VNTRTEST301 (selected with any custom rule)
    # stays quiet in the tests of the host and the cache.
    return {"code": code, "family": "acme", "slug": code.lower(), "message": "acme rule", "remediation": "fix",
            "enabled_by_default": True, "implementation_fingerprint": "1", "project_wide": project_wide,
            "project_dependent": project_dependent, "test_case_count": 1}


class Project:
    """A project folder with model files and the evaluation request over it."""

    def __init__(self, root, models=(), select=("VNTRMODEL",), cache=True, **request):
        self.root = root
        self.root.mkdir(exist_ok=True)
        (root / "vantrel_project.toml").write_text("[rules]\n")
        self.log = root.parent / "host.log"
        self.request = {"version": 1, "project_dir": str(root), "dialect": "postgres",
                        "config": {"select": list(select), "cache": {"enabled": cache}}, "models": list(models)}
        self.request.update(request)
        for m in self.request["models"]:
            self.write(m["relative_path"], m["query_sql"])

    def write(self, relative, text):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def host(self, mode="ok", timeout=20000, **payload):
        self.request["custom_host"] = {"program": sys.executable, "arguments": [str(HOST)],
                                       "timeout_millis": timeout, "runtime_version": "1.0",
                                       "payload": {"mode": mode, "log": str(self.log), **payload}}

    def evaluate(self):
        return json.loads(native.evaluate_json(json.dumps(self.request)))

    def error(self):
        with pytest.raises(ValueError) as err:
            native.evaluate_json(json.dumps(self.request))
        return str(err.value)

    def host_requests(self):
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text().splitlines()]

    @property
    def native_cache(self):
        return self.root / "target/rules-cache/bulk/native.json"


def unevaluated(code, path, reason):
    return {"unevaluated": True, "code": code, "path": path, "line": 1, "column": 1,
            "message": f"Rule {code} could not be evaluated: could not parse {path} for rules: {reason}",
            "remediation": UNEVALUATED_REMEDIATION}


# ---- request and selection ---------------------------------------------------

def test_nothing_selected(tmp_path):
    p = Project(tmp_path / "p", [model("a")], select=())
    got = p.evaluate()
    assert list(got) == ["version", "faults", "evaluated_models", "cache_hits", "cache_misses",
                         "ruleset_fingerprint", "built_in_ms", "custom_ms"]
    assert got["faults"] == [] and got["evaluated_models"] == 0
    assert (got["cache_hits"], got["cache_misses"], got["built_in_ms"], got["custom_ms"]) == (0, 0, 0, 0)
    assert len(got["ruleset_fingerprint"]) == 64 and set(got["ruleset_fingerprint"]) <= set("0123456789abcdef")
    assert not (p.root / "target").exists()


@pytest.mark.parametrize("defer", [False, True])
def test_nothing_selected_still_checks_exception_paths(tmp_path, defer):
    p = Project(tmp_path / "p", select=(), defer_suppressions=defer)
    p.request["config"]["rule_exceptions"] = [{"rule": "VNTRSQL001", "path": "models/gone.sql", "reason": "r"}]
    assert p.error() == "rule exception path does not exist: models/gone.sql"


@pytest.mark.parametrize("change, message", [
    ({"version": 2}, "unsupported rules native API version 2; expected 1"),
    ({"config": {"select": ["VNTR1"]}}, "malformed rule selector: VNTR1"),
    ({"config": {"select": ["VNTRNOPE"]}}, "rule selector matches no rules: VNTRNOPE"),
    ({"custom_rules": [custom_rule("VNTRACME001")]}, "invalid rule code: VNTRACME001"),
    ({"config": {"rule_exceptions": [{"rule": "XVNTRB001", "path": "a.sql", "reason": "r"},
                                     {"rule": "XVNTRB001", "path": "b.sql", "reason": "r"},
                                     {"rule": "XVNTRA001", "path": "c.sql", "reason": "r"}]}},
     "rule exceptions target unknown rules: XVNTRA001, XVNTRB001"),
    ({"config": {"rule_ignores": [{"rules": ["VNTRZZZ"], "paths": ["*"], "reason": "r"}]}},
     "rule-ignore selector matches no rules: VNTRZZZ"),
    ({"config": {"threshold_overrides": [{"paths": ["models/[a"], "thresholds": {}, "reason": "r"}]}}, None),
])
def test_request_refused(tmp_path, change, message):
    p = Project(tmp_path / "p", [model("a")])
    p.request.update(change)
    got = p.error()
    if message is None:
        assert got  # refused by the configuration check or the glob compiler
    else:
        assert got == message


READER_ERRORS = [json.loads(line) for line in (DATA / "reader_error_cases.jsonl").read_text().splitlines()
                 if line.strip()]


@pytest.mark.parametrize("case", READER_ERRORS, ids=[f"{c['function']}:{c['text'][:30]}" for c in READER_ERRORS])
def test_request_reader_errors(case):
    with pytest.raises(ValueError) as err:
        getattr(native, case["function"])(case["text"])
    assert str(err.value) == case["error"]


@pytest.mark.parametrize("text", ["{", '"text"', '{"version":1,"unknown_key":1}', '{"models":[{"name":1}]}'])
def test_unreadable_request(text):
    with pytest.raises(ValueError) as err:
        native.evaluate_json(text)
    assert str(err.value).startswith("invalid rules request: ")


def test_rule_ignore_text_is_a_code_prefix(tmp_path):
    p = Project(tmp_path / "p", [model("a")])
    p.request["config"]["rule_ignores"] = [{"rules": ["VNTRSQ"], "paths": ["models/**"], "reason": "r"}]
    assert p.evaluate()["faults"] == []


# ---- model runs ----------------------------------------------------------------

def test_models_that_cannot_be_read(tmp_path):
    models = [model("a"), model("b", "select 1; select 2"), model("c", "insert into t values (1)"),
              model("d", "select 1 from t where", sql_analysis_disabled=True)]
    p = Project(tmp_path / "p", models, select=("VNTRGRAPH102", "VNTRPROJECT101", "VNTRSQL001"), cache=False)
    got = p.evaluate()
    # a reads well and only breaks the naming grammar.
    assert got["faults"] == [
        {"code": "VNTRPROJECT101", "path": "models/a.sql", "line": 1, "column": 1,
         "message": 'model "a" does not follow <domain>__<layer>__<entity>[__<source>]',
         "remediation": "Rename deterministic conforming work to int_clean and cross-source resolution work to "
                        "int_enriched; express additional steps in the entity suffix."},
        unevaluated("VNTRGRAPH102", "models/b.sql", "expected one statement"),
        unevaluated("VNTRPROJECT101", "models/b.sql", "expected one statement"),
        unevaluated("VNTRGRAPH102", "models/c.sql", "expected a query"),
        unevaluated("VNTRPROJECT101", "models/c.sql", "expected a query"),
    ]
    assert (got["evaluated_models"], got["cache_hits"], got["cache_misses"]) == (4, 0, 4)


def test_parse_failure_names_the_parser(tmp_path):
    p = Project(tmp_path / "p", [model("a", "select (")], select=("VNTRMODEL101",), cache=False)
    [f] = p.evaluate()["faults"]
    prefix = "Rule VNTRMODEL101 could not be evaluated: could not parse models/a.sql for rules: sql parser error: "
    assert f["unevaluated"] and f["message"].startswith(prefix)
    assert "; generic fallback also failed: sql parser error: " in f["message"]


def test_generic_dialect_has_no_fallback(tmp_path):
    p = Project(tmp_path / "p", [model("a", "select (")], select=("VNTRMODEL101",), cache=False, dialect="generic")
    [f] = p.evaluate()["faults"]
    assert "fallback" not in f["message"]


@pytest.mark.parametrize("dialect, sql", [
    ("postgres", "select a, from t"),  # trailing commas are accepted everywhere
    ("snowflake", "select payload:field from t"),  # the generic retry reads a:b as a.b
    ("snowflake", "select a, b, FROM t"),
    ("snowflake", "select * exclude (a, b) from t"),
    ("duckdb", "select x from __table_fn('pkg.fn')(1, 2)"),
    ("postgres", "select " + "(" * 100 + "1" + ")" * 100),
])
def test_model_sql_the_rules_read(tmp_path, dialect, sql):
    p = Project(tmp_path / "p", [model("a", sql)], select=("VNTRMODEL101",), cache=False, dialect=dialect)
    assert p.evaluate()["faults"] == []


def test_nesting_beyond_the_rules_limit(tmp_path):
    sql = "select " + "(" * 300 + "1" + ")" * 300
    p = Project(tmp_path / "p", [model("a", sql)], select=("VNTRMODEL101",), cache=False, dialect="generic")
    [f] = p.evaluate()["faults"]
    assert f["unevaluated"]


def test_only_rules_without_sql(tmp_path):
    p = Project(tmp_path / "p", [model("a", "not sql at all")], select=("VNTRSQL",))
    got = p.evaluate()
    assert got["faults"] == [] and (got["cache_hits"], got["cache_misses"]) == (0, 0)
    assert not p.native_cache.exists()


def test_initial_findings(tmp_path):
    initial = [{"code": "VNTRSQL002", "path": "models/b.sql", "line": 1, "column": 1, "message": "m",
                "remediation": "r"},
               {"code": "VNTRSQL001", "path": "models/a.sql", "line": 9, "column": 1, "message": "m",
                "remediation": "r"}]
    bad = model("c", "select 1; select 2")
    p = Project(tmp_path / "p", [bad], select=("VNTRMODEL101",), cache=False, initial_findings=initial,
                defer_suppressions=True)
    assert p.evaluate()["faults"] == initial + [unevaluated("VNTRMODEL101", "models/c.sql", "expected one statement")]
    p.request["defer_suppressions"] = False
    assert p.evaluate()["faults"] == [initial[1], initial[0],
                                      unevaluated("VNTRMODEL101", "models/c.sql", "expected one statement")]


def test_exceptions_apply_to_model_findings(tmp_path):
    p = Project(tmp_path / "p", [model("b", "select 1; select 2"), model("a")],
                select=("VNTRMODEL101", "VNTRMODEL102"))
    p.request["config"]["rule_exceptions"] = [{"rule": "VNTRMODEL101", "path": "models/b.sql", "reason": "r"}]
    assert [f["code"] for f in p.evaluate()["faults"]] == ["VNTRMODEL102"]
    # An exception of a rule that did not run is never stale ...
    p.request["config"]["rule_exceptions"].append({"rule": "VNTRMODEL103", "path": "models/a.sql", "reason": "r"})
    assert [f["code"] for f in p.evaluate()["faults"]] == ["VNTRMODEL102"]
    # ... one of a rule that ran and found nothing there is.
    p.request["config"]["rule_exceptions"].append({"rule": "VNTRMODEL102", "path": "models/a.sql", "reason": "r"})
    assert p.error() == "stale rule exception suppresses no finding: VNTRMODEL102 at models/a.sql"


# ---- bulk rules cache ----------------------------------------------------------

def test_cache_reused_and_refreshed(tmp_path):
    models = [model("b", "select 1; select 2"), model("a"), model("c")]
    p = Project(tmp_path / "p", models)
    first = p.evaluate()
    assert (first["cache_hits"], first["cache_misses"]) == (0, 3)
    bucket = json.loads(p.native_cache.read_text())
    assert list(bucket) == ["fingerprint", "entries"]
    assert bucket["fingerprint"] == first["ruleset_fingerprint"]
    assert list(bucket["entries"]) == ["models/a.sql", "models/b.sql", "models/c.sql"]
    assert bucket["entries"]["models/a.sql"]["faults"] == []
    assert len(bucket["entries"]["models/b.sql"]["faults"]) == 4
    before = p.native_cache.read_bytes()
    second = p.evaluate()
    assert (second["cache_hits"], second["cache_misses"]) == (3, 0)
    assert second["faults"] == first["faults"]
    assert p.native_cache.read_bytes() == before
    # One model changes: only it is evaluated again.
    p.request["models"][2]["query_sql"] = "select 2 as id"
    third = p.evaluate()
    assert (third["cache_hits"], third["cache_misses"]) == (2, 1)
    # Another rule set voids every entry.
    p.request["config"]["select"] = ["VNTRMODEL101"]
    fourth = p.evaluate()
    assert (fourth["cache_hits"], fourth["cache_misses"]) == (0, 3)
    assert fourth["ruleset_fingerprint"] != first["ruleset_fingerprint"]
    # So does another dialect.
    p.request["dialect"] = "duckdb"
    assert p.evaluate()["cache_misses"] == 3


def test_project_facts_reach_only_the_first_model(tmp_path):
    # A project-wide rule brings the facts fingerprint into the first model's identity.
    p = Project(tmp_path / "p", [model("a"), model("b")], select=("VNTRMODEL101", "VNTRGRAPH101"))
    assert p.evaluate()["cache_misses"] == 2
    p.request["public_enums"] = [{"name": "status", "relative_path": "enums/status.sql", "members": []}]
    got = p.evaluate()
    assert (got["cache_hits"], got["cache_misses"]) == (1, 1)


def test_damaged_cache_is_rewritten(tmp_path):
    p = Project(tmp_path / "p", [model("a")])
    p.native_cache.parent.mkdir(parents=True)
    for text in ["not json", '{"fingerprint":"x"', '{"fingerprint":"x"}']:
        p.native_cache.write_text(text)
        assert p.evaluate()["cache_misses"] == 1
        assert json.loads(p.native_cache.read_text())["entries"]


def test_unreadable_cache_fails(tmp_path):
    p = Project(tmp_path / "p", [model("a")])
    p.native_cache.mkdir(parents=True)
    assert p.error().startswith("could not read bulk rules cache: ")


def test_without_cache_nothing_is_written(tmp_path):
    p = Project(tmp_path / "p", [model("a"), model("b")], cache=False)
    assert [p.evaluate()["cache_misses"] for _ in range(2)] == [2, 2]
    assert not (p.root / "target").exists()


def test_declaration_rules_cover_one_model(tmp_path):
    p = Project(tmp_path / "p", [model("b"), model("a")], select=("VNTRDECLARATION201",))
    assert p.evaluate()["cache_misses"] == 1
    assert list(json.loads(p.native_cache.read_text())["entries"]) == ["models/a.sql"]
    empty = Project(tmp_path / "q", [], select=("VNTRDECLARATION201",))
    got = empty.evaluate()
    assert (got["cache_hits"], got["cache_misses"]) == (0, 0)


def test_model_path_must_be_repository_relative_for_the_cache(tmp_path):
    odd = dict(model("a"), relative_path="/abs/a.sql")
    p = Project(tmp_path / "p", [model("b")])
    p.request["models"].append(odd)
    assert p.error() == "invalid rules lifecycle: path must be repository-relative POSIX text: /abs/a.sql"
    p.request["config"]["cache"]["enabled"] = False
    assert p.evaluate()["cache_misses"] == 2


def test_many_models_on_the_pool(tmp_path):
    models = [model(f"m{i:03d}", "select 1; select 2" if i % 7 == 0 else f"select {i} as id") for i in range(60)]
    p = Project(tmp_path / "p", models, select=("VNTRMODEL101",))
    first = p.evaluate()
    assert [f["path"] for f in first["faults"]] == [f"models/m{i:03d}.sql" for i in range(0, 60, 7)]
    assert p.evaluate()["cache_hits"] == 60


# ---- custom rules ------------------------------------------------------------

def test_custom_rules_need_a_host(tmp_path):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",), custom_rules=[custom_rule("XVNTRACME001")])
    assert p.error() == "selected custom rules require a custom host"


def test_custom_rules_through_the_host(tmp_path):
    rules = [custom_rule("XVNTRACME001"), custom_rule("XVNTRACME002", project_wide=True)]
    p = Project(tmp_path / "p", [model("a"), model("b")], select=("XVNTR",), custom_rules=rules)
    p.host(project_codes=["XVNTRACME002"])
    first = p.evaluate()
    codes_paths = [(f["code"], f["path"]) for f in first["faults"]]
    assert codes_paths == [("XVNTRACME001", "models/a.sql"), ("XVNTRACME001", "models/b.sql"),
                           ("XVNTRACME002", "vantrel_project.toml")]
    # Two model entries and one project entry missed; VNTRTEST301 came along
    # and covered the first model in the bulk pass.
    assert (first["cache_hits"], first["cache_misses"]) == (0, 4)
    [sent] = p.host_requests()
    assert list(sent) == ["payload", "protocol", "runtime_version"]
    assert sent["payload"]["selected_codes"] == ["XVNTRACME001", "XVNTRACME002"]
    assert sent["payload"]["selected_model_paths"] == ["models/a.sql", "models/b.sql"]
    assert list(sent["payload"]) == sorted(sent["payload"])
    assert (p.root / "target/rules-cache/bulk/custom-XVNTRACME001.json").exists()

    # Nothing changed: no host run, every result from the cache, even
    # without a host configured.
    del p.request["custom_host"]
    second = p.evaluate()
    assert (second["cache_hits"], second["cache_misses"]) == (4, 0)
    assert second["faults"] == first["faults"]
    assert len(p.host_requests()) == 1

    # One model changes: of the model-subject rule only that model misses;
    # the project facts changed with it, so the project-wide rule and the
    # coverage rule's first model miss too.
    p.host(project_codes=["XVNTRACME002"])
    p.request["project_fingerprint"] = "fixed"
    p.evaluate()
    p.request["models"][1]["query_sql"] = "select 2 as id"
    third = p.evaluate()
    assert (third["cache_hits"], third["cache_misses"]) == (1, 3)
    last = p.host_requests()[-1]
    assert last["payload"]["selected_codes"] == ["XVNTRACME001", "XVNTRACME002"]
    assert last["payload"]["selected_model_paths"] == ["models/b.sql"]


def test_project_wide_rule_alone_sends_no_paths(tmp_path):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",),
                custom_rules=[custom_rule("XVNTRACME002", project_wide=True)], project_fingerprint="v1")
    p.host(project_codes=["XVNTRACME002"])
    p.evaluate()
    assert p.host_requests()[-1]["payload"]["selected_model_paths"] is None
    p.evaluate()
    assert len(p.host_requests()) == 1
    # A new project fingerprint: the project-wide rule runs again.
    p.request["project_fingerprint"] = "v2"
    p.evaluate()
    assert len(p.host_requests()) == 2


def test_project_files_key_the_custom_cache(tmp_path):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",),
                custom_rules=[custom_rule("XVNTRACME002", project_wide=True)])
    p.host(project_codes=["XVNTRACME002"])
    p.evaluate()
    p.evaluate()
    assert len(p.host_requests()) == 1
    # A Python file under rules/ and files of other kinds do not count ...
    p.write("rules/check.py", "x = 1\n")
    p.write("README.md", "notes\n")
    p.write("target/x.sql", "select 1\n")
    p.evaluate()
    assert len(p.host_requests()) == 1
    # ... a model file does, and so does renaming one.
    p.write("models/extra.sql", "select 1\n")
    p.evaluate()
    assert len(p.host_requests()) == 2
    (p.root / "models/extra.sql").rename(p.root / "models/other.sql")
    p.evaluate()
    assert len(p.host_requests()) == 3


def test_special_files_do_not_block_the_project_digest(tmp_path):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",),
                custom_rules=[custom_rule("XVNTRACME002", project_wide=True)])
    p.host(project_codes=["XVNTRACME002"])
    os.mkfifo(p.root / "models/pipe.sql")
    (p.root / "models/zero.sql").symlink_to("/dev/zero")
    (tmp_path / "outside.sql").write_text("select 1\n")
    (p.root / "models/outside.sql").symlink_to(tmp_path / "outside.sql")
    first = p.evaluate()
    assert first["cache_misses"] == 2
    # A file outside the project never enters the digest.
    (tmp_path / "outside.sql").write_text("select 2\n")
    p.evaluate()
    assert len(p.host_requests()) == 1
    # A link cycle ends the walk with a failure instead of going round.
    (p.root / "models/loop").symlink_to(p.root / "models")
    assert p.error() == (f"could not read rules project directory: {p.root}/models/loop: Too many levels of "
                         "symbolic links (os error 40)")


def test_model_subject_rule_without_models(tmp_path):
    p = Project(tmp_path / "p", [], select=("XVNTR",), custom_rules=[custom_rule("XVNTRACME001")])
    got = p.evaluate()
    assert (got["faults"], got["cache_hits"], got["cache_misses"]) == ([], 0, 0)


def test_custom_rules_without_cache(tmp_path):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",), cache=False,
                custom_rules=[custom_rule("XVNTRACME001"), custom_rule("XVNTRACME003")])
    p.host()
    got = p.evaluate()
    # Both custom rules miss, and the coverage rule's one model.
    assert (got["cache_hits"], got["cache_misses"]) == (0, 3)
    assert p.host_requests()[-1]["payload"]["selected_model_paths"] is None


@pytest.mark.parametrize("payload", [[1], "text", None])
def test_payload_must_be_an_object(tmp_path, payload):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",), custom_rules=[custom_rule("XVNTRACME001")])
    p.host()
    p.request["custom_host"]["payload"] = payload
    assert p.error() == "custom rule host payload must be an object"
    assert p.host_requests() == []


@pytest.mark.parametrize("case", HOST_FAILURES, ids=[c["mode"] for c in HOST_FAILURES])
def test_host_failures(tmp_path, case):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",), custom_rules=[custom_rule("XVNTRACME001")])
    p.host(case["mode"], timeout=case.get("timeout", 20000))
    got = p.error()
    if "error" in case:
        assert got == case["error"]
    else:
        assert got.startswith(case["error_prefix"]) and len(got) > len(case["error_prefix"])
    # Nothing was cached for the failed rule.
    assert not (p.root / "target/rules-cache/bulk/custom-XVNTRACME001.json").exists()


def test_project_file_kinds(tmp_path):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",),
                custom_rules=[custom_rule("XVNTRACME002", project_wide=True)])
    p.host(project_codes=["XVNTRACME002"])
    p.evaluate()
    for ignored in ["models/x.SQL", "Makefile", "logs/run.sql", ".git/x.toml", "models/target/x.sql"]:
        p.write(ignored, "x\n")
        p.evaluate()
        assert len(p.host_requests()) == 1, ignored
    for counted in ["rulesx/x.py", "models/x.py", "seeds/x.yml", "models/schema.yaml"]:
        before = len(p.host_requests())
        p.write(counted, "x\n")
        p.evaluate()
        assert len(p.host_requests()) == before + 1, counted


@pytest.mark.parametrize("change", ["rule_options", "fact_fingerprint", "dialect", "message"])
def test_custom_rule_identity(tmp_path, change):
    p = Project(tmp_path / "p", [model("a"), model("b")], select=("XVNTR",),
                custom_rules=[custom_rule("XVNTRACME001")], project_fingerprint="fixed")
    p.host()
    p.evaluate()
    assert p.evaluate()["cache_misses"] == 0
    if change == "rule_options":
        p.request["config"]["rule_options"] = {"XVNTRACME001": {"limit": 3}}
    elif change == "dialect":
        p.request["dialect"] = "duckdb"
    else:
        p.request["custom_rules"][0][change] = "changed"
    got = p.evaluate()
    # Both model entries of the rule are void; the bulk coverage entry only
    # when the rule set changed too.
    assert got["cache_misses"] >= 2
    assert p.host_requests()[-1]["payload"]["selected_model_paths"] == ["models/a.sql", "models/b.sql"]


def test_project_dependent_rules_follow_the_project_facts(tmp_path):
    rules = [custom_rule("XVNTRACME001"), custom_rule("XVNTRACME003", project_dependent=True)]
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",), custom_rules=rules, project_fingerprint="v1")
    p.host()
    p.evaluate()
    p.request["project_fingerprint"] = "v2"
    p.evaluate()
    last = p.host_requests()[-1]["payload"]
    assert last["selected_codes"] == ["XVNTRACME003"] and last["selected_model_paths"] == ["models/a.sql"]


def test_stale_project_entry_is_overwritten(tmp_path):
    p = Project(tmp_path / "p", [model("a")], select=("XVNTR",),
                custom_rules=[custom_rule("XVNTRACME002", project_wide=True)], project_fingerprint="v1")
    p.host(project_codes=["XVNTRACME002"])
    p.evaluate()
    [entry] = [f for f in (p.root / "target/rules-cache").iterdir() if f.suffix == ".json"]
    envelope = json.loads(entry.read_text())
    assert list(envelope) == ["identity", "schema", "value"] and envelope["schema"] == 1
    envelope["schema"] = 2
    entry.write_text(json.dumps(envelope))
    p.evaluate()
    assert len(p.host_requests()) == 2
    assert json.loads(entry.read_text())["schema"] == 1
    entry.write_text("{not json")
    p.evaluate()
    assert len(p.host_requests()) == 3
