"""The generators of the service records (tools/codegen/gen_records.py) and
of the lint rule catalogue (tools/codegen/gen_lint_catalogue.py) refuse an
inconsistent description with a message naming the row, and write what the
description says."""
import copy
import pathlib
import sys
import tomllib

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools" / "codegen"))
import gen_lint_catalogue  # noqa: E402
import gen_records  # noqa: E402

LINT_RECORDS = ROOT / "native" / "services" / "lint" / "records.toml"
LINT_CATALOGUE = ROOT / "native" / "services" / "lint" / "rule_catalogue.toml"


def toml_text(value):
    """A TOML text for the small subset the descriptions use."""
    def scalar(v):
        if isinstance(v, bool):
            return "true" if v else "false"
        if isinstance(v, int):
            return str(v)
        return '"' + v.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'

    def inline(v):
        if isinstance(v, dict):
            return "{ " + ", ".join(f"{k} = {inline(x)}" for k, x in v.items()) + " }"
        if isinstance(v, list):
            return "[" + ", ".join(inline(x) for x in v) + "]"
        return scalar(v)

    lines = []
    for k, v in value.items():
        if not isinstance(v, list) or not v or not isinstance(v[0], dict):
            lines.append(f"{k} = {inline(v)}")
    for k, v in value.items():
        if isinstance(v, list) and v and isinstance(v[0], dict):
            for row in v:
                lines.append(f"[[{k}]]")
                lines += [f"{rk} = {inline(rv)}" for rk, rv in row.items()]
    return "\n".join(lines) + "\n"


def run_records(tmp_path, desc):
    src = tmp_path / "records.toml"
    src.write_text(toml_text(desc))
    gen_records.main(str(src), str(tmp_path / "records.h"), str(tmp_path / "records_json.inc"))
    return (tmp_path / "records.h").read_text(), (tmp_path / "records_json.inc").read_text()


with open(LINT_RECORDS, "rb") as f:
    LINT_DESC = tomllib.load(f)


def field(d, name):
    return next(f for f in d["record"][0]["fields"] if f.get("name") == name)


RECORD_FAULTS = [
    # (mutation, words the message must hold)
    ("member_twice", lambda d: d["record"][0]["fields"].append({"name": "sql", "type": "int"}),
     ["LintRequest.sql", "declared twice"]),
    ("key_twice", lambda d: field(d, "dialect").update(key="sql"), ["LintRequest.dialect", "'sql' used twice"]),
    ("bad_presence", lambda d: field(d, "sql").update(presence="always"), ["LintRequest.sql", "presence"]),
    ("unknown_field_key", lambda d: field(d, "sql").update(optional=True), ["LintRequest.sql", "unknown keys"]),
    ("alias_of_nothing", lambda d: d["record"][0]["fields"].append({"alias": "text", "of": "query"}),
     ["LintRequest", "'text'", "no earlier key"]),
    ("flag_not_bool", lambda d: field(d, "ignored_rules").update(form="flag_written_when_set"),
     ["LintRequest.ignored_rules", "only a bool"]),
    ("read_only_without_reader", lambda d: field(d, "relation_keys").update(form="read_only"),
     ["LintRequest.relation_keys", "reader"]),
    ("bad_unknown_keys", lambda d: d["record"][0].update(unknown_keys="drop"), ["LintRequest", "unknown_keys"]),
    ("record_twice", lambda d: d["record"].append(copy.deepcopy(d["record"][0])), ["LintRequest", "declared twice"]),
    ("bad_namespace", lambda d: d.update(namespace="vantrel lint"), ["namespace"]),
]


@pytest.mark.parametrize("mutate,words", [(m, w) for _, m, w in RECORD_FAULTS],
                         ids=[n for n, _, _ in RECORD_FAULTS])
def test_records_generator_refuses_an_inconsistent_description(tmp_path, mutate, words):
    desc = copy.deepcopy(LINT_DESC)
    mutate(desc)
    with pytest.raises(SystemExit) as e:
        run_records(tmp_path, desc)
    for w in words:
        assert w in str(e.value)


def test_records_generator_writes_members_and_table_in_description_order(tmp_path):
    header, table = run_records(tmp_path, {
        "namespace": "vantrel::sample",
        "record": [{
            "name": "Sample",
            "unknown_keys": "skip",
            "fields": [
                {"name": "sql", "type": "std::string", "presence": "required"},
                {"name": "rows", "type": "std::uint64_t", "init": "4", "key": "rowCount", "note": "at most 4"},
                {"alias": "row_count", "of": "rowCount"},
                {"name": "seen", "type": "bool", "init": "false", "form": "flag_written_when_set"},
                {"name": "cache", "type": "std::vector<int>", "form": "member"},
            ],
        }],
    })
    assert ("struct Sample {\n  std::string sql;\n  std::uint64_t rows = 4;  // at most 4\n  bool seen = false;\n"
            "  std::vector<int> cache;\n  static const json::RecordDesc& json_record();\n};") in header
    for include in ("<cstdint>", "<string>", "<vector>"):
        assert f"#include {include}" in header
    assert "namespace vantrel::sample {" in header
    rows = [line.strip() for line in table.splitlines() if line.startswith("    ")]
    assert rows == [
        'json::field<&Sample::sql>("sql", json::required),',
        'json::field<&Sample::rows>("rowCount"),',
        'json::alias("row_count", "rowCount"),',
        'json::flag_written_when_set<&Sample::seen>("seen"),',
    ]
    assert "}, json::UnknownKeys::Skip, json::SurplusElements::Trailing);" in table


def test_a_plain_record_has_no_table(tmp_path):
    header, table = run_records(tmp_path, {
        "namespace": "vantrel::sample",
        "record": [{"name": "Plain", "json": False, "fields": [{"name": "n", "type": "int", "init": "0"}]}],
    })
    assert "struct Plain {\n  int n = 0;\n};" in header
    assert "RecordDesc" not in header and "json_record" not in table


with open(LINT_CATALOGUE, "rb") as f:
    CATALOGUE = tomllib.load(f)


def rule(d, code):
    return next(r for r in d["rule"] if r["code"] == code)


CATALOGUE_FAULTS = [
    ("name_twice", lambda d: rule(d, "VNTRSQL002").update(name=rule(d, "VNTRSQL001")["name"]),
     ["VNTRSQL002", "used twice"]),
    ("name_not_camel_case", lambda d: rule(d, "VNTRSQL003").update(name="join_without_condition"),
     ["VNTRSQL003", "CamelCase"]),
    ("name_missing", lambda d: rule(d, "VNTRSQL004").pop("name"), ["VNTRSQL004", "CamelCase"]),
    ("default_not_bool", lambda d: rule(d, "VNTRSQL005").update(default="yes"), ["VNTRSQL005", "default"]),
    ("default_set_drifts", lambda d: rule(d, "VNTRSQL044").update(default=True), ["14 default rules, expected 13"]),
]


@pytest.mark.parametrize("mutate,words", [(m, w) for _, m, w in CATALOGUE_FAULTS],
                         ids=[n for n, _, _ in CATALOGUE_FAULTS])
def test_lint_catalogue_generator_refuses_an_inconsistent_description(tmp_path, mutate, words):
    desc = copy.deepcopy(CATALOGUE)
    mutate(desc)
    src = tmp_path / "rules.toml"
    src.write_text(toml_text(desc))
    with pytest.raises(SystemExit) as e:
        gen_lint_catalogue.main(str(src), str(tmp_path))
    for w in words:
        assert w in str(e.value)


def test_lint_catalogue_generator_names_rules_by_their_numbers(tmp_path):
    src = tmp_path / "rules.toml"
    src.write_text(toml_text(CATALOGUE))
    gen_lint_catalogue.main(str(src), str(tmp_path))
    rows = (tmp_path / "sql_rules.inc").read_text().splitlines()
    assert rows[2].startswith('LINT_RULE(NullComparison, 1, "VNTRSQL001", "Comparison with NULL is never true", ')
    assert rows[-1].startswith('LINT_RULE(LongStringLiteral, 44, "VNTRSQL044", ')
    defaults = [line for line in (tmp_path / "default_sql_rules.inc").read_text().splitlines()
                if line.startswith("SqlRule::")]
    assert defaults == [f"SqlRule::{r['name']}," for r in CATALOGUE["rule"] if r.get("default")]
    assert len(defaults) == 13


def test_a_request_without_rules_runs_the_default_set():
    """The rules marked default in the catalogue are what a lint request that
    names none runs: each default rule fires on SQL made to trip it, and a
    rule outside the set stays quiet on SQL that trips it."""
    import json

    from vantrel import _native

    def codes(sql, rules=None):
        req = {"version": 1, "sql": sql, "dialect": "duckdb"}
        if rules is not None:
            req["enabled_rules"] = rules
        return {d["code"] for d in json.loads(_native.lint_sql_json(json.dumps(req)))["diagnostics"]}

    # VNTRSQL038 (CROSS JOIN) is not in the default set; VNTRSQL001 is.
    sql = "SELECT a.x FROM a CROSS JOIN b WHERE a.x = NULL"
    assert "VNTRSQL038" in codes(sql, ["VNTRSQL038"])
    assert "VNTRSQL038" not in codes(sql)
    assert "VNTRSQL001" in codes(sql)
    assert not rule(CATALOGUE, "VNTRSQL038").get("default")
    assert rule(CATALOGUE, "VNTRSQL001").get("default")


def test_a_custom_record_declares_its_table_and_a_json_name_names_it(tmp_path):
    header, table = run_records(tmp_path, {
        "namespace": "vantrel::sample",
        "using": [{"name": "TextMap", "template": "class T", "type": "std::map<std::string, T, std::less<>>"}],
        "record": [
            {"name": "Custom", "json": "custom", "fields": [{"name": "names", "type": "TextMap<int>"}]},
            {"name": "Short", "json_name": "LongerName", "fields": [{"name": "n", "type": "std::uint64_t"}]},
        ],
    })
    assert "template <class T>\nusing TextMap = std::map<std::string, T, std::less<>>;" in header
    assert "struct Custom {\n  TextMap<int> names;\n  static const json::RecordDesc& json_record();\n};" in header
    assert "Custom::json_record" not in table
    assert 'const json::RecordDesc& Short::json_record() {\n  static const json::RecordDesc d("LongerName", {' in table


@pytest.mark.parametrize("record,words", [
    ({"name": "P", "json": False, "fields": [{"name": "n", "type": "int", "key": "N"}]}, ["P.n", "no key"]),
    ({"name": "P", "json": "custom", "unknown_keys": "skip", "fields": []}, ["P", "no key rules"]),
    ({"name": "P", "json": "sometimes", "fields": []}, ["P", "json 'sometimes'"]),
], ids=["plain_member_with_key", "custom_with_key_rules", "bad_json_form"])
def test_records_without_a_generated_table_refuse_json_rows(tmp_path, record, words):
    with pytest.raises(SystemExit) as e:
        run_records(tmp_path, {"namespace": "vantrel::sample", "record": [record]})
    for w in words:
        assert w in str(e.value)


def test_an_enumeration_is_declared_and_read_by_its_json_names(tmp_path):
    header, table = run_records(tmp_path, {
        "namespace": "vantrel::sample",
        "enum": [{"name": "Side", "type": "std::uint8_t", "values": [["Left", "left"], ["Right", "right"]]}],
        "record": [{"name": "Pick", "equality": True,
                    "fields": [{"name": "side", "type": "Side", "init": "Side::Right", "presence": "required"}]}],
    })
    assert "enum class Side : std::uint8_t { Left, Right };\nconst json::EnumDesc& json_enum(Side);" in header
    assert "  Side side = Side::Right;\n  bool operator==(const Pick&) const = default;" in header
    assert 'static const json::EnumDesc d("Side", {"left", "right"});' in table


@pytest.mark.parametrize("values", [[["Left", "left"], ["Right", "left"]], [["Left", "left"], ["Left", "right"]],
                                    [["left side", "left"]], []],
                         ids=["json_name_twice", "name_twice", "not_an_identifier", "no_values"])
def test_an_inconsistent_enumeration_is_refused(tmp_path, values):
    with pytest.raises(SystemExit) as e:
        run_records(tmp_path, {"namespace": "vantrel::sample",
                               "enum": [{"name": "Side", "type": "std::uint8_t", "values": values}],
                               "record": [{"name": "P", "json": False, "fields": []}]})
    assert "enum Side" in str(e.value)
