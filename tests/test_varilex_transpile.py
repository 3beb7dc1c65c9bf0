"""The developer tool's `varilex transpile`: SQL in, one JSON array of the
statements written back for another dialect out."""
import json
import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD
TOOL = BUILD / "bin" / "varilex"


def transpile(sql, *args):
    if not TOOL.exists():
        pytest.fail(f"the developer tool is not built: no {TOOL}; run `make build` first, or set BUILD_DIR",
                    pytrace=False)
    return subprocess.run([str(TOOL), "transpile", *args], input=sql.encode(), capture_output=True, timeout=60)


CASES = [
    # (read, write, sql, statements written)
    ("generic", "tsql", "SELECT * FROM t LIMIT PI()", ["SELECT TOP (PI()) * FROM t"]),
    ("tsql", "postgres", "SELECT TOP (PI()) * FROM [a b]", ['SELECT * FROM "a b" LIMIT PI()']),
    ("generic", "bigquery", "SELECT * FROM a, b; SELECT NULL", ["SELECT * FROM a CROSS JOIN b", "SELECT NULL"]),
    ("generic", "generic", "", []),
]


@pytest.mark.parametrize("read,write,sql,expected", CASES)
def test_writes_each_statement_for_the_target(read, write, sql, expected):
    out = transpile(sql, "--read", read, "--write", write)
    assert out.returncode == 0, out.stderr.decode()
    assert json.loads(out.stdout) == expected


def test_guard_limits_apply_to_generation():
    out = transpile("SELECT ((((NULL))))", "--guard", '{"maxAstDepth": 2}')
    assert out.returncode == 1
    assert out.stdout == b""
    assert out.stderr.decode().startswith("Generation error: E_GUARD_AST_DEPTH_EXCEEDED")


def test_mode_flags_keep_a_default_null_ordering():
    sql = "SELECT * FROM t ORDER BY PI() NULLS LAST"
    plain = transpile(sql, "--read", "postgres", "--write", "postgres")
    flagged = transpile(sql, "--read", "postgres", "--write", "postgres", "--mode-flags")
    assert json.loads(plain.stdout) == ["SELECT * FROM t ORDER BY PI()"]
    assert json.loads(flagged.stdout) == ["SELECT * FROM t ORDER BY PI() NULLS LAST"]


def test_errors_go_to_stderr_with_status_1():
    unparsed = transpile("SELECT (")
    assert unparsed.returncode == 1
    assert unparsed.stderr.startswith(b"Parse error")
    unknown = transpile("SELECT 1", "--write", "nosuch")
    assert unknown.returncode == 1
    assert b"Unknown dialect: nosuch" in unknown.stderr
