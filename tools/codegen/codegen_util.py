"""Helpers shared by the code generators run from the build."""


def write_if_changed(path, text):
    """Writes `text` to `path` unless the file already holds it, so that an
    unchanged output does not trigger recompilation."""
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
