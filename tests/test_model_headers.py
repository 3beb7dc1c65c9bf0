"""Model headers through the module: tokens, parsed values, calls and hook
lists, errors with their character positions, and the parallel batch."""
import threading

import pytest

import vantrel._native as native

END, BARE, QUOTED, PUNCT = 0, 1, 2, 3


def word(text):
    return ("word", text)


TOKEN_CASES = [
    # (header, [(kind, text, position), ...])
    ("", [(END, "", 0)]),
    ("  -- c\n /* b */ ", [(END, "", 16)]),
    ("materialized table", [(BARE, "materialized", 0), (BARE, "table", 13), (END, "", 18)]),
    ("key(v)", [(BARE, "key", 0), (PUNCT, "(", 3), (BARE, "v", 4), (PUNCT, ")", 5), (END, "", 6)]),
    ("()[]{},:", [(PUNCT, c, i) for i, c in enumerate("()[]{},:")] + [(END, "", 8)]),
    ("'it\\'s'", [(QUOTED, "it's", 0), (END, "", 7)]),
    ('"a\\\\b"', [(QUOTED, "a\\b", 0), (END, "", 6)]),
    ("'a\\nb'", [(QUOTED, "anb", 0), (END, "", 6)]),
    ("'say \"hi\"'", [(QUOTED, 'say "hi"', 0), (END, "", 10)]),
    ('"it\'s"', [(QUOTED, "it's", 0), (END, "", 6)]),
    ("a--b", [(BARE, "a", 0), (END, "", 4)]),
    ("x--c\ny", [(BARE, "x", 0), (BARE, "y", 5), (END, "", 6)]),
    ("x/*c*/y", [(BARE, "x", 0), (BARE, "y", 6), (END, "", 7)]),
    ("a-b a/b", [(BARE, "a-b", 0), (BARE, "a/b", 4), (END, "", 7)]),
    ("$ a$ -", [(BARE, "$", 0), (BARE, "a$", 2), (BARE, "-", 5), (END, "", 6)]),
    ("/**/ x", [(BARE, "x", 5), (END, "", 6)]),
    ("${ a b }", [(BARE, "${ a b }", 0), (END, "", 8)]),
    ("${a}b", [(BARE, "${a}", 0), (BARE, "b", 4), (END, "", 5)]),
    ("b${a}c", [(BARE, "b${a}c", 0), (END, "", 6)]),
    ("b${ 'q' }c", [(BARE, "b${ 'q' }c", 0), (END, "", 10)]),
    # Positions count characters, not bytes.
    ("é x", [(BARE, "é", 0), (BARE, "x", 2), (END, "", 3)]),
    ("🙂 x", [(BARE, "🙂", 0), (BARE, "x", 2), (END, "", 3)]),
    ("naïve 'ü' x", [(BARE, "naïve", 0), (QUOTED, "ü", 6), (BARE, "x", 10), (END, "", 11)]),
    # Unicode white space and the information separators separate tokens.
    ("a\u3000b\u00a0c\x1cd\u2028e", [(BARE, t, 2 * i) for i, t in enumerate("abcde")] + [(END, "", 9)]),
]


@pytest.mark.parametrize("header,tokens", TOKEN_CASES)
def test_tokens(header, tokens):
    assert native.tokenize_model_header(header) == tokens


TOKEN_ERRORS = [
    ("'abc", "unterminated single-quoted string at position 0"),
    ('x "abc', "unterminated double-quoted string at position 2"),
    ("é 'x", "unterminated single-quoted string at position 2"),
    ("x 'a\\", "unterminated escape at position 4"),
    ("abc'd", "unexpected single quote inside bare value at position 3; quote the whole value"),
    ('a"b', "unexpected double quote inside bare value at position 1; quote the whole value"),
    ("/* x", "unterminated block comment at position 0"),
    ("é /*/", "unterminated block comment at position 2"),
    ("${a", "unterminated template value at position 0"),
    ("ab${c d", "unterminated template value at position 2"),
]


@pytest.mark.parametrize("header,message", TOKEN_ERRORS)
def test_token_errors(header, message):
    with pytest.raises(ValueError) as info:
        native.tokenize_model_header(header)
    assert info.value.args == (message,)


def parse_one(header):
    (result,) = native.parse_model_headers([header])
    return result


VALUE_CASES = [
    # (header, value of the header)
    ("", {}),
    ("-- only a comment\n/* and another */", {}),
    ("materialized table, owner 'data team'", {"materialized": word("table"), "owner": "data team"}),
    ("flag true, other null, n 10, f false, t TRUE",
     {"flag": True, "other": None, "n": word("10"), "f": False, "t": word("TRUE")}),
    ("tags [a, , b,]", {"tags": [word("a"), word("b")]}),
    ("s {x y}", {"s": ("set", [word("x"), word("y")])}),
    ("e [] m () z {}", {"e": [], "m": {}, "z": ("set", [])}),
    ("x (a 1, b (c 'd'))", {"x": {"a": word("1"), "b": {"c": "d"}}}),
    (",,a 1,, b 2,", {"a": word("1"), "b": word("2")}),
    ("a 1 b (a 2)", {"a": word("1"), "b": {"a": word("2")}}),
    ("${k} v", {"${k}": word("v")}),
    ("k grp(a 1)", {"k": {"grp": {"a": word("1")}}}),
    ("grp(a 1)", {"grp": {"a": word("1")}}),
    ("c constant(a 1, b [x])", {"c": ("constant", {"a": word("1"), "b": [word("x")]})}),
    ("l [(a 1), [b], {c}, 'd']", {"l": [{"a": word("1")}, [word("b")], ("set", [word("c")]), "d"]}),
    # Thresholds: `outside` in a warn or error level takes two values.
    ("thresholds (warn (outside 1 10), error (outside 0 'x'))",
     {"thresholds": {"warn": {"outside": ("tuple", [word("1"), word("10")])},
                     "error": {"outside": ("tuple", [word("0"), "x"])}}}),
    ("thresholds (warn (outside [1] (a b)))",
     {"thresholds": {"warn": {"outside": ("tuple", [[word("1")], {"a": word("b")}])}}}),
    ("outside 1", {"outside": word("1")}),
    ("warn (outside 1)", {"warn": {"outside": word("1")}}),
    # Relation calls become text; the quote and the backslash are escaped.
    ("r __source('raw.orders')", {"r": '__source("raw.orders")'}),
    ('r __ref("orders")', {"r": '__ref("orders")'}),
    ("s __seed('x')", {"s": '__seed("x")'}),
    ('r __ref("a\\"b")', {"r": '__ref("a\\"b")'}),
    ("r __ref('a\\\\')", {"r": '__ref("a\\\\")'}),
    # Hook calls are values like any other.
    ("h sql('a', retries: 3, mode: strict)", {"h": ("sql", ("a", {"retries": word("3"), "mode": word("strict")}))}),
    ("h sql('a',)", {"h": ("sql", ("a", {}))}),
    ("h python('n', opts: (x 1), list: [a])", {"h": ("python", ("n", {"opts": {"x": word("1")}, "list": [word("a")]}))}),
    ("on_start sql('warmup')", {"on_start": ("sql", ("warmup", {}))}),
    ("h sql(' x ')", {"h": ("sql", (" x ", {}))}),
    ("q inline_sql('select 1')", {"q": ("inline_sql", "select 1")}),
    ("Pre_hooks sql('x')", {"Pre_hooks": ("sql", ("x", {}))}),
    # Hook lists.
    ("pre_hooks [sql('grant'), python('notify', channel: 'ops'), inline_sql('select 1')]",
     {"pre_hooks": [("sql", ("grant", {})), ("python", ("notify", {"channel": "ops"})), ("inline_sql", "select 1")]}),
    ("pre_hooks ['select 1', , sql('a')]", {"pre_hooks": ["select 1", ("sql", ("a", {}))]}),
    ("post_hooks []", {"post_hooks": []}),
    ("x (post_hooks [inline_sql('a')])", {"x": {"post_hooks": [("inline_sql", "a")]}}),
]


@pytest.mark.parametrize("header,value", VALUE_CASES)
def test_header_values(header, value):
    assert parse_one(header) == (value, [], None)


def test_entries_keep_their_order():
    value, _, _ = parse_one("z 1 a 2 m (y 1 b 2)")
    assert list(value) == ["z", "a", "m"]
    assert list(value["m"]) == ["y", "b"]


COLUMN_CASES = [
    # (header, value, column spans)
    ("columns (id (type INT), amount (type DECIMAL ( 10 , 2 )))",
     {"columns": {"id": {"type": word("INT")}, "amount": {"type": "DECIMAL(10,2)"}}},
     [("id", 9, 2), ("amount", 24, 6)]),
    ("columns (x (type 'VARCHAR(3)'), y (type NUMERIC(p(1))), z ())",
     {"columns": {"x": {"type": "VARCHAR(3)"}, "y": {"type": "NUMERIC(p(1))"}, "z": {}}},
     [("x", 9, 1), ("y", 32, 1), ("z", 56, 1)]),
    ("columns (é (type INT), ü_name (type INT))",
     {"columns": {"é": {"type": word("INT")}, "ü_name": {"type": word("INT")}}},
     [("é", 9, 1), ("ü_name", 23, 6)]),
    # Below the top level no spans are recorded, but types are still read.
    ("model (columns (x (type VARCHAR(10))))", {"model": {"columns": {"x": {"type": "VARCHAR(10)"}}}}, []),
    # `type` outside a column body is an ordinary value.
    ("x (type INT)", {"x": {"type": word("INT")}}, []),
]


@pytest.mark.parametrize("header,value,spans", COLUMN_CASES)
def test_columns(header, value, spans):
    assert parse_one(header) == (value, spans, None)


PARSE_ERRORS = [
    ("materialized: table", "unexpected ':' after key 'materialized'; use Vantrel syntax 'materialized value'"),
    ("owner data team", "unexpected token 'team' without a value; quote values with spaces"),
    ("x (a 1) extra", "unexpected token 'extra' without a value; quote values with spaces"),
    ("x (a", "unexpected token 'a' without a value; quote values with spaces"),
    ("a 1 a 2", "duplicate key 'a'"),
    ("a 1 a: 2", "duplicate key 'a'"),
    ("x (a 1 ]", "expected key at position 7"),
    ("é (a 1 ]", "expected key at position 7"),
    ("x (a 1", "expected key at position 6"),
    ("'k' v", "expected key at position 0"),
    (") x", "expected key at position 0"),
    ("a ,", "expected value at position 2"),
    ("a )", "expected value at position 2"),
    ("tags [a", "expected value at position 7"),
    ("type VARCHAR(10)", "unexpected token '10' without a value; quote values with spaces"),
    ("columns (x (type VARCHAR('a')))",
     "quoted SQL type parameters require the whole type to be quoted at position 25"),
    ("columns (x (type VARCHAR(10", "unterminated SQL type at position 17"),
    ("thresholds (warn (outside 1))", "outside threshold requires lower and upper values"),
    ("thresholds (other (outside 1 2))", "unexpected token '2' without a value; quote values with spaces"),
    # Calls and hook lists.
    ("post_hooks sql('x')",
     "post_hooks must be a list of typed inline_sql(...), sql(...), or python(...) hook entries at position 11"),
    ("pre_hooks [audit('x')]", "pre_hooks entries must use typed inline_sql(...), sql(...), or python(...) hook syntax"),
    ("pre_hooks [sql]", "pre_hooks entries must use typed inline_sql(...), sql(...), or python(...) hook syntax"),
    ("pre_hooks [(a 1)]", "pre_hooks entries must use typed inline_sql(...), sql(...), or python(...) hook syntax"),
    ("post_hooks [sql('a')", "post_hooks entries must use typed inline_sql(...), sql(...), or python(...) hook syntax"),
    ("h sql(x)", "sql(...) requires a quoted hook name"),
    ("h python()", "python(...) requires a quoted hook name"),
    ("h sql(' ')", "sql(...) requires a non-empty hook name"),
    ("h python('\u3000\x1f')", "python(...) requires a non-empty hook name"),
    ("h sql('a', n: 1, n: 2)", "duplicate hook argument 'n'"),
    ("h sql('a', n 1)", "expected ':' at position 13"),
    ("h sql('a' n: 1)", "expected ')' at position 10"),
    ("h sql('a', 'n': 1)", "expected key at position 11"),
    ("h inline_sql('a', 'b')", "inline_sql(...) does not accept additional arguments"),
    ("h inline_sql(a)", "inline_sql(...) requires a quoted SQL string"),
    ("h inline_sql('a' b)", "expected ')' at position 17"),
    ("r __ref(orders)", "__ref(...) requires a double-quoted relation name"),
    ("r __seed('a', 'b')", "expected ')' at position 12"),
    # Tokenizer errors pass through unchanged, and come first wherever they
    # stand: the parser stops at its first error, the tokenizer's still wins.
    ("a 'b", "unterminated single-quoted string at position 2"),
    ("a 1 a 2 'b", "unterminated single-quoted string at position 8"),
    ("x (a 1 ] k v /* open", "unterminated block comment at position 13"),
    ("a: 1 b\"c", "unexpected double quote inside bare value at position 6; quote the whole value"),
]


@pytest.mark.parametrize("header,message", PARSE_ERRORS)
def test_header_errors(header, message):
    assert parse_one(header) == (None, None, message)


def test_batch_keeps_input_order_and_isolates_errors():
    headers = ("a 1", "a 1 a 2", "", "b [x]")
    assert native.parse_model_headers(headers) == [
        ({"a": word("1")}, [], None),
        (None, None, "duplicate key 'a'"),
        ({}, [], None),
        ({"b": [word("x")]}, [], None),
    ]
    assert native.parse_model_headers([]) == []


def batch_header(i):
    if i % 7 == 3:
        return f"k{i} 1 k{i} 2"
    return f"name m{i}, n {i}, columns (c{i} (type INT)), tags [t{i}]"


def expected_batch_item(i):
    if i % 7 == 3:
        return (None, None, f"duplicate key 'k{i}'")
    col = f"c{i}"
    return ({"name": word(f"m{i}"), "n": word(str(i)), "columns": {col: {"type": word("INT")}},
             "tags": [word(f"t{i}")]}, [(col, len(f"name m{i}, n {i}, columns ("), len(col))], None)


def test_batch_of_ten_thousand_headers_from_several_threads():
    count = 10_000
    failures = []

    def run(offset):
        indices = [offset + i for i in range(count)]
        results = native.parse_model_headers([batch_header(i) for i in indices])
        if len(results) != count:
            failures.append((offset, "length", len(results)))
            return
        for i, got in zip(indices, results):
            if got != expected_batch_item(i):
                failures.append((offset, i, got))
                return

    threads = [threading.Thread(target=run, args=(k * count,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


# As deep as a header within the size guard can nest a mapping (4 bytes a level).
DEPTH = 60_000


def nested_mapping(depth):
    return "k " + "(k " * depth + "v" + ")" * depth


def nested_list(depth):
    return "l " + "[" * depth + "]" * depth


def mapping_depth(value):
    depth = 0
    while isinstance(value, dict) and list(value) == ["k"]:
        value = value["k"]
        depth += 1
    return depth, value


def list_depth(value):
    depth = 0
    while isinstance(value, list):
        depth += 1
        value = value[0] if value else None
    return depth


def check_deep_results(results):
    (m, m_spans, m_err), (l, l_spans, l_err), (e, e_spans, e_err) = results
    assert (m_spans, m_err, l_spans, l_err) == ([], None, [], None)
    assert mapping_depth(m) == (DEPTH + 1, word("v"))
    assert list(l) == ["l"] and list_depth(l["l"]) == DEPTH
    assert (e, e_spans, e_err) == (None, None, "unexpected token 'k' without a value; quote values with spaces")


DEEP_HEADERS = [nested_mapping(DEPTH), nested_list(DEPTH), "k " + "(k " * DEPTH + ")" * DEPTH]


def test_deep_nesting_on_worker_threads():
    # Several headers: the batch runs them on its worker threads.
    check_deep_results(native.parse_model_headers(DEEP_HEADERS))


def test_deep_nesting_on_a_small_thread_stack():
    # One header at a time runs on the calling thread, here one with a small stack.
    results = []
    old = threading.stack_size(256 * 1024)
    try:
        t = threading.Thread(target=lambda: results.extend(native.parse_model_headers([h])[0] for h in DEEP_HEADERS))
        t.start()
        t.join()
    finally:
        threading.stack_size(old)
    check_deep_results(results)


def test_nested_hook_arguments_convert():
    header = "h " + "sql('a', x: " * 3 + "1" + ")" * 3
    value, _, _ = parse_one(header)
    assert value == {"h": ("sql", ("a", {"x": ("sql", ("a", {"x": ("sql", ("a", {"x": word("1")}))}))}))}



HEADER_LIMIT = 256 << 10


def test_header_texts_past_the_size_guard_are_refused():
    at_limit = "k " + "v" * (HEADER_LIMIT - 2)
    assert native.tokenize_model_header(at_limit)[-1] == (END, "", HEADER_LIMIT)
    over = at_limit + " "
    message = f"model header of {HEADER_LIMIT + 1} bytes exceeds the limit of {HEADER_LIMIT} bytes"
    with pytest.raises(ValueError) as info:
        native.tokenize_model_header(over)
    assert str(info.value) == message
    assert native.parse_model_headers([at_limit, over]) == [
        ({"k": word("v" * (HEADER_LIMIT - 2))}, [], None),
        (None, None, message),
    ]
