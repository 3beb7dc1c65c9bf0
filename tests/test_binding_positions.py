"""BindingPositions: positions in cleaned SQL carried back to the authored
file. Each case names the request's texts and passes, a position call and
the (line, column) expected, worked out by hand from the texts."""
import threading

import pytest

import vantrel._native as native


class Request:
    def __init__(self, authored, query, expanded=None, cleaned=None, passes=()):
        self.authored = authored
        self.query = query
        self.expanded = query if expanded is None else expanded
        self.cleaned = self.expanded if cleaned is None else cleaned
        self.passes = list(passes)


QUERY = "SELECT a, b FROM t WHERE c > 1"
# The query starts at character 40: 15 on the first line, then 25 on the second.
FILE = "-- header line\n" + "x" * 25 + QUERY
ACCENTED = "-- é\n" + "-- ünïcödé\n" + QUERY  # the query starts on line 3, at character 16

CASES = [
    # (label, request, (start, line, column, message), expected)
    ("start through identity", Request(FILE, QUERY), (10, None, None, "x"), (2, 36)),
    ("no position gives the query's start", Request(FILE, QUERY), (None, None, None, "x"), (2, 26)),
    ("line and column of the cleaned text", Request(FILE, QUERY), (None, 1, 8, "x"), (2, 33)),
    ("line 0 and column 0 count as 1", Request(FILE, QUERY), (None, 0, 0, "x"), (2, 26)),
    ("a line past the cleaned text starts at 0", Request(FILE, QUERY), (None, 9, 3, "x"), (2, 28)),
    ("line without column is no position", Request(FILE, QUERY), (None, 1, None, "x"), (2, 26)),
    ("a column written once wins over the position", Request(FILE, QUERY),
     (0, None, None, "Unknown column 'o.c' in field list"), (2, 51)),
    ("a column written twice falls back to the mapping", Request(FILE + " AND a < 2", QUERY),
     (0, None, None, "Unknown column 'a' in table 't'"), (2, 26)),
    ("a name with a space is searched as text", Request(FILE + ' -- "order total"', QUERY),
     (None, None, None, "Unknown column 'order total' in table 't'"),
     (2, len("x" * 25 + QUERY + ' -- "') + 1)),
    ("a query not in the file has no position", Request("zzz", QUERY), (3, None, None, "x"), (None, None)),
    ("but a named column written once still has one", Request("zzz c", QUERY),
     (3, None, None, "Unknown column 'c' in table 't'"), (1, 5)),
    ("characters, not bytes", Request(ACCENTED, QUERY), (7, None, None, "x"), (3, 8)),
    ("a replacement's output maps to its source start",
     Request(QUERY + " " * 40, QUERY + " " * 40, passes=[[(5, 12, 5, 30)]]), (20, None, None, "x"), (1, 6)),
    ("before a replacement nothing moves",
     Request(QUERY + " " * 40, QUERY + " " * 40, passes=[[(5, 12, 5, 30)]]), (4, None, None, "x"), (1, 5)),
    ("after a replacement the difference is taken off",
     Request(QUERY + " " * 40, QUERY + " " * 40, passes=[[(5, 12, 5, 30)]]), (31, None, None, "x"), (1, 14)),
    ("passes are undone last first",
     Request(QUERY + " " * 40, QUERY + " " * 40, passes=[[(0, 2, 0, 4)], [(10, 11, 10, 20)]]),
     (25, None, None, "x"), (1, 25 + (1 - 10) + (2 - 4) + 1)),
    ("cleaned text aligned to the expanded one by tokens",
     Request("SELECT  a ,b FROM   t", "SELECT  a ,b FROM   t", cleaned="SELECT a, b FROM t"),
     (17, None, None, "x"), (1, 21)),
    ("the analysis normalization's own map",
     Request('SELECT * FROM __ref("orders") WHERE z', 'SELECT * FROM __ref("orders") WHERE z',
             cleaned="SELECT * FROM orders WHERE z"),
     (len("SELECT * FROM orders WHERE "), None, None, "x"), (1, len('SELECT * FROM __ref("orders") WHERE ') + 1)),
]


@pytest.mark.parametrize("request_, call, expected", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_position(request_, call, expected):
    assert native.BindingPositions(request_).position(*call) == expected


def test_keywords_and_argument_shapes():
    positions = native.BindingPositions(Request(FILE, QUERY))
    assert positions.position(start=10, line=None, column=None, message="x") == (2, 36)
    with pytest.raises(TypeError, match="^argument 'start': "):
        positions.position("1", None, None, "x")
    with pytest.raises(OverflowError):
        positions.position(-1, None, None, "x")
    with pytest.raises(TypeError) as e:
        native.BindingPositions(Request(FILE, QUERY, passes=[[(1, 2, 3)]]))
    assert str(e.value) == "argument 'request': failed to extract field PositionInput.passes"
    with pytest.raises(TypeError) as e:
        native.BindingPositions(Request(FILE, QUERY, passes=[[(1, 2, 3, -4)]]))
    assert str(e.value) == "argument 'request': failed to extract field PositionInput.passes"
    assert native.BindingPositions(Request(FILE, QUERY, passes=[])).position(None, None, None, "") == (2, 26)


def test_many_threads_share_one_object():
    positions = native.BindingPositions(Request(FILE, QUERY))
    seen = []

    def run():
        for i in range(200):
            seen.append(positions.position(i % 30, None, None, "Unknown column 'c' in table 't'" if i % 2 else "x"))

    threads = [threading.Thread(target=run) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    expected = [(2, 51) if i % 2 else (2, 26 + i % 30) for i in range(200)]
    assert sorted(seen) == sorted(expected * 8)
