import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))


def pytest_terminal_summary(terminalreporter):
    # The counts of the engine meaning checks, per kind and target, when they ran.
    meaning = sys.modules.get("tests.test_transpile_meaning") or sys.modules.get("test_transpile_meaning")
    state = getattr(meaning, "_STATE", {}) if meaning else {}
    if state.get("summary"):
        terminalreporter.section("SQL meaning across engines")
        for name, why in state.get("missing", {}).items():
            terminalreporter.write_line(f"{name}: not run ({why})")
        for line in state["summary"]:
            terminalreporter.write_line(line)
