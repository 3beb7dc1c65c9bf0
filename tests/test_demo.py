"""`make demo` runs examples/demo.py: it must run through and show every
function of the module on the example project."""
import pathlib
import subprocess
import sys

import vantrel._native as native

ROOT = pathlib.Path(__file__).resolve().parent.parent


def test_demo_shows_every_function_of_the_module():
    out = subprocess.run([sys.executable, str(ROOT / "examples" / "demo.py")], capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0, out.stderr
    functions = [n for n in native.__all__ if type(getattr(native, n)).__name__ == "builtin_function_or_method"]
    shown = {line.strip().split("(", 1)[0] for line in out.stdout.splitlines() if line.startswith("  ")}
    assert sorted(set(functions) - shown) == []
    # Each call is followed by what it tells the user, never by a traceback.
    lines = out.stdout.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("  ") and line.strip().split("(", 1)[0] in functions:
            assert lines[i + 1].strip().startswith("-> ") and len(lines[i + 1].strip()) > 3, line
