"""render_owned_skill and skill_freshness, used as the tool uses them: a
skill file is rendered, written, read back later and judged."""
import hashlib
import json

import pytest

import vantrel._native as native

PREFIX = "<!-- korla-policy-skill-owner: "
SUFFIX = " -->"


def marker(content_fp, input_fp, owner="vantrel", identity="vantrel-rules"):
    record = {"content_fingerprint": content_fp, "identity": identity, "input_fingerprint": input_fp,
              "owner": owner, "schema": 2}
    return PREFIX + json.dumps(record, sort_keys=True, separators=(",", ":"), ensure_ascii=False) + SUFFIX


def document_fingerprint(document: str) -> str:
    # The document's bytes are fingerprinted as a JSON array of numbers.
    text = "[" + ",".join(str(b) for b in document.encode()) + "]"
    return hashlib.sha256(text.encode()).hexdigest()


def owned(content, input_fp, owner="vantrel", identity="vantrel-rules"):
    """A skill stamped by hand, for owners and producers the module never writes."""
    body = content if content.endswith("\n") else content + "\n"
    provisional = body + marker("", input_fp, owner, identity) + "\n"
    return body + marker(document_fingerprint(provisional), input_fp, owner, identity) + "\n"


@pytest.mark.parametrize("content", ["", "a", "a\n", "# Skill\n\nUse `select`.\n", "été ✓\r\nfin"])
def test_render_appends_the_final_marker(content):
    assert native.render_owned_skill(content, "inputs-1") == owned(content, "inputs-1")


def test_render_by_keyword():
    assert native.render_owned_skill(input_fingerprint="f", content="x") == native.render_owned_skill("x", "f")


@pytest.mark.parametrize("content,input_fp,message", [
    ("body", "", "skill owner, identity, and input fingerprint must be non-empty"),
    ("body", "  \t\u3000", "skill owner, identity, and input fingerprint must be non-empty"),
    ("intro\n" + PREFIX + "{} -->\n", "f", "generated skill content already contains an ownership marker"),
    (PREFIX + "\r\n", "f", "generated skill content already contains an ownership marker"),
])
def test_render_refusals_are_value_errors(content, input_fp, message):
    with pytest.raises(ValueError) as info:
        native.render_owned_skill(content, input_fp)
    assert str(info.value) == message


def edit_body(text):
    return text.replace("Use", "Avoid", 1)


def drop_marker(text):
    return "".join(line for line in text.splitlines(keepends=True) if not line.startswith(PREFIX))


def double_marker(text):
    return text + text.splitlines(keepends=True)[-1]


def crlf(text):
    return text.replace("\n", "\r\n")


def legacy(_text):
    record = {"schema": 1, "identity": "vantrel-rules", "input_fingerprint": "inputs-1", "content_fingerprint": "c"}
    return "# Old\n" + PREFIX + json.dumps(record) + SUFFIX + "\n"


def other_owner(_text):
    return owned("# Skill\n\nUse the rules.\n", "inputs-1", owner="someone-else")


FRESHNESS = [
    # (how the file on disk is made from a fresh render, fingerprint asked with, state)
    (None, "inputs-1", "fresh"),
    (None, "inputs-2", "stale"),
    (edit_body, "inputs-1", "divergent"),
    (crlf, "inputs-1", "divergent"),
    (drop_marker, "inputs-1", "malformed"),
    (double_marker, "inputs-1", "malformed"),
    (legacy, "inputs-1", "unowned"),
    (other_owner, "inputs-1", "unowned"),
]


@pytest.mark.parametrize("change,input_fp,state", FRESHNESS)
def test_freshness_of_a_skill_file(tmp_path, change, input_fp, state):
    path = tmp_path / "SKILL.md"
    text = native.render_owned_skill("# Skill\n\nUse the rules.\n", "inputs-1")
    path.write_bytes((change(text) if change else text).encode())
    on_disk = path.read_bytes().decode()
    assert native.skill_freshness(on_disk, input_fp) == state


def test_freshness_of_a_missing_file(tmp_path):
    path = tmp_path / "SKILL.md"
    content = path.read_text() if path.exists() else None
    assert native.skill_freshness(content, "anything") == "missing"
    assert native.skill_freshness(input_fingerprint="", content=None) == "missing"


def test_a_hand_written_marker_of_this_producer_is_fresh():
    assert native.skill_freshness(owned("body", "f"), "f") == "fresh"
    assert native.skill_freshness(owned("body", "f", identity="another-producer"), "f") == "stale"


@pytest.mark.parametrize("call,message", [
    (lambda: native.skill_freshness(b"x", "f"), "argument 'content': 'bytes' object cannot be converted to 'str'"),
    (lambda: native.skill_freshness("x", None),
     "argument 'input_fingerprint': 'NoneType' object cannot be converted to 'str'"),
    (lambda: native.render_owned_skill(None, "f"),
     "argument 'content': 'NoneType' object cannot be converted to 'str'"),
    (lambda: native.skill_freshness("x"), "skill_freshness() missing 1 required positional argument: 'input_fingerprint'"),
])
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message
