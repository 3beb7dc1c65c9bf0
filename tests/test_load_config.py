"""load_config_json as a caller uses it: a project folder with its
vantrel_project.toml, the configuration back as compact JSON or a ValueError."""
import json
import os

import pytest

import vantrel._native as native

DEFAULT_LEVELS = ["staging", "intermediate/clean", "intermediate/enriched", "mart"]
KEYS = [
    "select", "ignore", "thresholds", "threshold_overrides", "rule_options", "rule_exceptions",
    "graph_edge_exceptions", "rule_ignores", "select_star_allow", "domains", "approved_source_tokens",
    "retired_source_tokens", "sql_tests", "layout", "cache",
]


@pytest.fixture
def project(tmp_path):
    def write(text):
        (tmp_path / "vantrel_project.toml").write_text(text, encoding="utf-8")
        return str(tmp_path)
    return write


def test_a_file_without_rules_gives_every_key_with_its_default(project):
    text = native.load_config_json(project('[project]\nname = "shop"\n'))
    assert isinstance(text, str)
    assert " " not in text and "\n" not in text
    config = json.loads(text)
    assert list(config) == KEYS
    assert config["layout"] == {"levels": DEFAULT_LEVELS, "domain_roots": []}
    assert config["sql_tests"] == {"pipeline_directory": "pipelines"}
    assert config["cache"] == {"enabled": True}
    assert all(config[k] in ([], {}) for k in KEYS[:12])


def test_values_come_back_sorted_and_in_order(project):
    folder = project(
        "[rules]\n"
        'select = ["VNTRSQL", "XVNTR"]\n'
        "cache = {}\n"
        "[rules.thresholds]\nmin_tests_per_model = 2\nmax_literal_length = 120\n"
        "[rules.rule_options.VNTRTEST203]\nallowed_tests = [\"b\", \"a\"]\nlimits = { z = 1, a = 2 }\n"
        "[[rules.rule_exceptions]]\nrule = \"VNTRSQL003\"\npath = \"models/a.sql\"\nreason = \"legacy\"\n"
    )
    text = native.load_config_json(folder)
    assert text.startswith('{"select":["VNTRSQL","XVNTR"],"ignore":[],'
                           '"thresholds":{"max_literal_length":120,"min_tests_per_model":2},')
    config = json.loads(text)
    assert config["cache"] == {"enabled": False}
    assert list(config["rule_options"]["VNTRTEST203"]["limits"]) == ["a", "z"]
    assert config["rule_options"]["VNTRTEST203"]["allowed_tests"] == ["b", "a"]
    assert config["rule_exceptions"] == [{"rule": "VNTRSQL003", "path": "models/a.sql", "reason": "legacy"}]


@pytest.mark.parametrize("toml, message", [
    ("[policy]\n", "unsupported legacy rules configuration; use [rules]"),
    ("lint = 1\n[rules]\n", "unsupported legacy rules configuration; use [rules]"),
    ('rules = "x"\n', "rules must be a table"),
    ("[rules]\nzeta = 1\nalpha = 2\n", "unknown rules config keys: alpha, zeta"),
    ('[[rules.rule_exceptions]]\nrule = "VNTRSQL003"\nreason = "r"\n',
     "rules.rule_exceptions.path must be a non-empty value"),
    ('[rules]\nselect = "VNTRSQL003"\n',
     'invalid rules config: invalid type: string "VNTRSQL003", expected a sequence\nin `select`\n'),
    ("[rules.cache]\nenabled = 1\n",
     "invalid rules config: invalid type: integer `1`, expected a boolean\nin `cache.enabled`\n"),
    ('[rules.layout]\nlevels = ["staging", "staging"]\n', "duplicate rules layout level: staging"),
    ('[rules.layout]\nlevels = ["../outside"]\n',
     "rules.layout.levels entries must be normalized project-relative paths"),
    ('[rules.sql_tests]\npipeline_directory = "/etc"\n',
     "rules.sql_tests.pipeline_directory must be a normalized path relative to tests/unit"),
    ("[rules.thresholds]\nmax_literal_length = 0\n", "rules.thresholds.max_literal_length must be a positive integer"),
])
def test_refusals_raise_value_error_with_the_message(project, toml, message):
    with pytest.raises(ValueError) as err:
        native.load_config_json(project(toml))
    assert str(err.value) == message


def test_file_faults(tmp_path):
    path = os.path.join(str(tmp_path), "vantrel_project.toml")
    with pytest.raises(ValueError) as missing:
        native.load_config_json(str(tmp_path))
    assert str(missing.value) == f"could not load rules config from {path}: No such file or directory (os error 2)"
    with pytest.raises(ValueError) as slash:
        native.load_config_json(str(tmp_path) + "/")
    assert str(slash.value) == str(missing.value)
    (tmp_path / "vantrel_project.toml").write_text("[rules\n", encoding="utf-8")
    with pytest.raises(ValueError) as syntax:
        native.load_config_json(str(tmp_path))
    assert str(syntax.value).startswith(f"could not load rules config from {path}: TOML parse error at line 1, column ")


def test_an_empty_folder_name_reads_the_current_directory(tmp_path, monkeypatch):
    (tmp_path / "vantrel_project.toml").write_text("[rules]\nselect = [\"VNTR\"]\n", encoding="utf-8")
    monkeypatch.chdir(tmp_path)
    assert json.loads(native.load_config_json(""))["select"] == ["VNTR"]


def test_arguments_are_checked_like_any_function():
    with pytest.raises(TypeError):
        native.load_config_json()
    with pytest.raises(TypeError):
        native.load_config_json(5)
    with pytest.raises(TypeError):
        native.load_config_json(project_dir=".", extra=1)
