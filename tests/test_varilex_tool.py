"""The developer tool's parse counts: `varilex parse --stats`."""
import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD
TOOL = BUILD / "bin" / "varilex"


def run_tool(sql, *args):
    if not TOOL.exists():
        pytest.fail(f"the developer tool is not built: no {TOOL}; run `make build` first, or set BUILD_DIR",
                    pytrace=False)
    return subprocess.run([str(TOOL), "parse", *args], input=sql.encode(), capture_output=True, timeout=60)


# Every syntax-tree node counts (a WHERE clause is a field of its SELECT, not a
# node); bytes are the input's UTF-8 bytes.
STATS_CASES = [
    # (sql, statements, nodes, bytes)
    ("SELECT a, b + 1 FROM t; SELECT 1", 2, 8, 32),  # Select a (b + 1) t | Select 1
    ("SELECT a FROM t WHERE b = 1", 1, 6, 27),  # Select a t (b = 1)
    ("SELECT 'é'", 1, 2, 11),  # é is two bytes
    ("", 0, 0, 0),
    ("  -- only a comment\n", 0, 0, 20),
]


@pytest.mark.parametrize("sql,statements,nodes,size", STATS_CASES)
def test_stats_counts_statements_nodes_and_bytes(sql, statements, nodes, size):
    out = run_tool(sql, "--dialect", "postgres", "--stats")
    assert out.returncode == 0, out.stderr.decode()
    assert out.stdout.decode() == f"statements={statements} nodes={nodes} bytes={size}\n"


def test_stats_reports_a_parse_error_like_the_json_form():
    stats = run_tool("SELECT (", "--stats")
    plain = run_tool("SELECT (")
    assert stats.returncode == 1
    assert stats.stdout == b""
    assert stats.stderr == plain.stderr
    assert stats.stderr.startswith(b"Parse error")


def test_stats_and_data_type_together_are_refused():
    out = run_tool("INT", "--stats", "--data-type")
    assert out.returncode == 2
    assert b"usage: varilex parse" in out.stderr
