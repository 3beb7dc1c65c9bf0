"""The node generator (tools/astgen/astgen.py) refuses a description it
cannot generate (members it cannot write as ready JSON texts, a storage an
enumeration cannot have), naming the entry."""
import pathlib
import shutil
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASTGEN = ROOT / "tools" / "astgen" / "astgen.py"
NODES = ROOT / "sql" / "ast" / "nodes"

# (description file, field line as written, field line replaced, message)
CASES = [
    # A flag: written as `"name":true` or `"name":false` in one append.
    ("literals.toml", '"join_mark: bool",', '"9join_mark: bool",',
     "Column.9join_mark: a member written as one ready text needs a plain name (no JSON escaping)"),
    # A comment list: `"name":[]` while empty.
    ("operators.toml", '"pre_alias_comments: [text]",', '"0pre_alias_comments: [text]",',
     "Alias.0pre_alias_comments: a member written as one ready text needs a plain name (no JSON escaping)"),
    # An optional member always written: `"name":null` while absent.
    ("select.toml", '"from: From?",', '"1from: From?",',
     "Select.1from: a member written as one ready text needs a plain name (no JSON escaping)"),
]


def generate(nodes, out):
    return subprocess.run([sys.executable, str(ASTGEN), str(nodes), str(out)], capture_output=True, text=True)


@pytest.mark.parametrize("family,line,changed,message", CASES, ids=[c[0] for c in CASES])
def test_a_ready_member_needs_a_plain_name(family, line, changed, message, tmp_path):
    nodes = tmp_path / "nodes"
    shutil.copytree(NODES, nodes)
    path = nodes / family
    text = path.read_text()
    assert text.count(line) == 1
    path.write_text(text.replace(line, changed))
    run = generate(nodes, tmp_path / "out")
    assert run.returncode != 0
    assert run.stderr.strip() == f"astgen: {message}"


def test_the_description_itself_generates(tmp_path):
    run = generate(NODES, tmp_path / "out")
    assert run.returncode == 0, run.stderr
    assert (tmp_path / "out" / "sql" / "ast" / "generated" / "kinds.h").is_file()


def test_a_value_holding_its_scalars_needs_a_variant_without_data(tmp_path):
    # A moved-from value of such an enumeration holds a variant without data.
    nodes = tmp_path / "nodes"
    shutil.copytree(NODES, nodes)
    path = nodes / "create_table.toml"
    text = path.read_text()
    header = "[enum.TiDBTableOptionKind]\n"
    assert text.count(header) == 1
    path.write_text(text.replace(header, header + 'storage = "scalars_in_place"\n'))
    run = generate(nodes, tmp_path / "out")
    assert run.returncode != 0
    assert run.stderr.strip() == "astgen: enum TiDBTableOptionKind: scalars_in_place needs a variant without data"
