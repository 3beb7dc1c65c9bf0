"""The build's layout check (tools/dev/check_layout.py) on small trees."""
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools" / "dev"))
import check_layout  # noqa: E402


# A listed file of the tests' own, so that the cases hold whatever the real
# list holds (it only shrinks, down to nothing).
LISTED = "sql/analysis/listed.cpp"
LISTED_LIMIT = 2500


@pytest.fixture
def listed(monkeypatch):
    monkeypatch.setattr(check_layout, "OVERSIZED", {LISTED: LISTED_LIMIT})


def lines(n):
    return "int x;\n" * n


def make_tree(tmp_path, files):
    for rel, text in files.items():
        path = tmp_path / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    for rel in check_layout.OVERSIZED:
        path = tmp_path / rel
        if not path.exists():
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(lines(check_layout.MAX_LINES + 1), encoding="utf-8")
    return tmp_path


CASES = [
    ("a clean tree", {"sql/a.cpp": '#include "sql/b.h"\n', "native/n.cpp": '#include "sql/b.h"\n'}, []),
    ("the module may include the library, not the reverse",
     {"native/n.cpp": '#include "native/m.h"\n', "sql/x/a.cpp": '#include "native/runtime/small_copy.h"\n'},
     ["sql/x/a.cpp: includes native/runtime/small_copy.h"]),
    ("a library test may not include the module either", {"sql/tests/t.cpp": ' #  include "native/m.h"\n'},
     ["sql/tests/t.cpp: includes native/m.h"]),
    ("2,000 lines is the limit", {"sql/big.cpp": lines(2000), "native/bigger.h": lines(2001)},
     ["native/bigger.h: 2001 lines, over 2000"]),
    ("tests, generated code and data are not counted",
     {"sql/tests/t.cpp": lines(5000), "sql/ast/generated/g.h": lines(5000), "tools/x/data/d.py": lines(5000)}, []),
    ("a listed file may not grow past its count", {LISTED: lines(LISTED_LIMIT + 1)},
     [f"{LISTED}: {LISTED_LIMIT + 1} lines, over {LISTED_LIMIT}"]),
    ("a listed file may keep its count", {LISTED: lines(LISTED_LIMIT)}, []),
    ("a listed file back under the limit leaves the list", {LISTED: lines(1500)},
     [f"{LISTED}: 1500 lines, under 2000 now"]),
]


@pytest.mark.parametrize("name,files,expected", CASES, ids=[c[0] for c in CASES])
def test_layout_rules(tmp_path, listed, name, files, expected):
    found = check_layout.problems(make_tree(tmp_path, files))
    assert len(found) == len(expected), found
    for line, start in zip(found, expected):
        assert line.startswith(start), (line, start)


def test_a_listed_file_gone_leaves_the_list(tmp_path, listed):
    (tmp_path / "sql").mkdir()
    assert check_layout.problems(tmp_path) == [f"{LISTED}: listed as oversized but gone: take it off the list"]


def test_this_tree_keeps_the_rules():
    assert check_layout.problems(ROOT) == []


def test_exit_status_and_stamp(tmp_path, listed):
    tree = make_tree(tmp_path / "t", {"sql/a.cpp": '#include "native/m.h"\n'})
    stamp = tmp_path / "stamp"
    assert check_layout.main(["check_layout.py", str(tree), str(stamp)]) == 1 and not stamp.exists()
    (tree / "sql/a.cpp").write_text("\n", encoding="utf-8")
    assert check_layout.main(["check_layout.py", str(tree), str(stamp)]) == 0 and stamp.exists()
    assert check_layout.main(["check_layout.py"]) == 2
