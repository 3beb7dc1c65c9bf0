#!/usr/bin/env python3
"""Writes the libFuzzer dictionary of the parse fuzzer from the grammar's data.

Entries: the keywords, one-character tokens, quote, identifier and comment
markers of the token data, the function names the call parser knows, and the
reserved words of the dialects. Nothing is typed out here, so the dictionary
follows the data as it changes.

    make_dict.py REPO_ROOT OUT_FILE
"""
import pathlib
import sys
import tomllib


def escaped(text: str) -> str:
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append(f"\\x{b:02X}")
    return "".join(out)


def strings_in(value):
    """Every string anywhere in a TOML value."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings_in(v)
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings_in(v)


def is_word(text: str) -> bool:
    return bool(text) and (text[0].isalpha() or text[0] == "_") and text.replace("_", "").isalnum()


def main() -> int:
    root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    tokens = tomllib.loads((root / "sql/tokens/token_data.toml").read_text(encoding="utf-8"))
    words = {keyword for keyword, _ in tokens["keywords"]}
    marks = {ch for ch, _ in tokens["single_tokens"]}
    for table in ("quotes", "identifiers", "comments"):
        for start, end in tokens[table]:
            marks.update(m for m in (start, end) if m)
    functions = tomllib.loads((root / "sql/parser/calls/function_names.toml").read_text(encoding="utf-8"))
    words.update(s for s in strings_in(functions) if is_word(s) and s.upper() == s)
    reserved = tomllib.loads((root / "sql/dialects/reserved_words.toml").read_text(encoding="utf-8"))
    for entry in reserved["sets"].values():
        for key in ("words", "add"):
            words.update(s.upper() for s in entry.get(key, []) if is_word(s))
    lines = [f'"{escaped(m)}"' for m in sorted(marks)]
    lines += [f'"{escaped(w)}"' for w in sorted(words)]
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n", encoding="utf-8")
    print(f"{len(lines)} dictionary entries in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
