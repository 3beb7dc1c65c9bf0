"""The package as a user gets it: the wheel that tools/dev/wheel.sh builds
(`pip wheel .` and the repair step) installed into fresh virtual
environments in a temporary folder and imported from there, away from the
checkout. Run by `make test-wheel` (CI runs it); it builds the wheel first,
from the module `make build` compiled (WHEEL_FROM_BUILD=1, set by make:
`pip wheel .` is given that module instead of compiling it again), or, run
by hand without it, compiling the module as `make wheel` does.

Interpreters: the wheel is built on the stable ABI of 3.11, so it serves
CPython 3.11 and later. It is installed into the lowest and the highest of
those that this machine has; an older interpreter, where there is one, must
refuse it.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import zipfile

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
TESTS = ROOT / "tests"
sys.path.insert(0, str(TESTS))
from needed import EXIT_REGISTRATION, MODULE_TLS_BUDGET, beyond_glibc, elf_tls, undefined_symbols  # noqa: E402

LOWEST_SERVED = (3, 11)
WHEEL_NAME = re.compile(r"vantrel-0\.1\.0-cp311-abi3-manylinux_2_(\d+)_x86_64\.whl\Z")


def interpreter_version(exe):
    try:
        out = subprocess.run([exe, "-c", "import sys; print(*sys.version_info[:2])"], capture_output=True,
                             text=True, timeout=30)
    except OSError:
        return None
    if out.returncode != 0:
        return None
    major, minor = out.stdout.split()
    return int(major), int(minor)


def interpreters():
    """CPython interpreters of this machine: version -> executable."""
    candidates = [sys.executable]
    candidates += [shutil.which(f"python3.{m}") for m in range(6, 20)]
    pyenv = shutil.which("pyenv")
    if pyenv:
        root = subprocess.run([pyenv, "root"], capture_output=True, text=True).stdout.strip()
        candidates += sorted(str(p) for p in pathlib.Path(root, "versions").glob("3.*/bin/python3"))
    found = {}
    for exe in filter(None, candidates):
        version = interpreter_version(exe)
        if version is not None and version[0] == 3:
            found.setdefault(version, exe)
    return found


INTERPRETERS = interpreters()
SERVED = sorted(v for v in INTERPRETERS if v >= LOWEST_SERVED)
TESTED = sorted({SERVED[0], SERVED[-1]}) if SERVED else []
OLDER = sorted(v for v in INTERPRETERS if v < LOWEST_SERVED and v >= (3, 7))


@pytest.fixture(scope="session")
def wheel(tmp_path_factory):
    out = tmp_path_factory.mktemp("dist")
    env = dict(os.environ, WHEEL_DIR=str(out), PYTHON=sys.executable)
    subprocess.run(["bash", "tools/dev/wheel.sh"], cwd=ROOT, env=env, check=True)
    wheels = list(out.glob("*manylinux*.whl"))
    assert len(wheels) == 1, wheels
    return wheels[0]


def test_wheel_has_a_manylinux_tag_and_the_typed_package(wheel):
    assert WHEEL_NAME.match(wheel.name), wheel.name
    with zipfile.ZipFile(wheel) as z:
        names = set(z.namelist())
        metadata = z.read("vantrel-0.1.0.dist-info/METADATA").decode()
    package = {n for n in names if not n.startswith("vantrel-0.1.0.dist-info/") and not n.endswith("/")}
    assert package == {"vantrel/__init__.py", "vantrel/_native.abi3.so", "vantrel/_native.pyi", "vantrel/py.typed"}
    assert "Requires-Python: >=3.11" in metadata


def test_wheel_module_needs_no_shared_library_beyond_glibc(wheel, tmp_path):
    with zipfile.ZipFile(wheel) as z:
        module = z.extract("vantrel/_native.abi3.so", tmp_path)
    assert beyond_glibc(module) == []


def test_wheel_module_registers_nothing_for_exit_to_destroy(wheel, tmp_path):
    with zipfile.ZipFile(wheel) as z:
        module = z.extract("vantrel/_native.abi3.so", tmp_path)
    assert undefined_symbols(module) & EXIT_REGISTRATION == set()


def test_wheel_module_thread_local_segment_stays_within_budget(wheel, tmp_path):
    # The module users import, not the checkout's: it must leave the same
    # static TLS to the libraries imported before it.
    with zipfile.ZipFile(wheel) as z:
        module = z.extract("vantrel/_native.abi3.so", tmp_path)
    size, _ = elf_tls(module)
    assert 0 < size <= MODULE_TLS_BUDGET, f"the wheel module's thread-local segment is {size} bytes"


# Run by each fresh interpreter from a folder outside the checkout: the
# module must come from the environment, answer, and match its stub.
IMPORT_CHECK = r"""
import json, pathlib, sys
import vantrel._native as native
here = pathlib.Path(native.__file__).resolve()
assert here.is_relative_to(pathlib.Path(sys.prefix).resolve()), here
assert native.parse_model_headers(["materialized table"]) == [({"materialized": ("word", "table")}, [], None)]
assert native.substitute_static_project_vars(["select @@x"], [("x", "1")]) == [(1, "select 1")]
assert native.skill_freshness(None, "f") == "missing"
project = pathlib.Path("project")
project.mkdir()
(project / "vantrel_project.toml").write_text("[rules]\n")
assert json.loads(native.load_config_json(str(project)))["cache"] == {"enabled": True}
print("imported", native.__file__, "on", sys.version.split()[0])
"""


def make_venv(python, where):
    subprocess.run([python, "-m", "venv", str(where)], check=True, capture_output=True)
    return where / "bin" / "python"


@pytest.mark.parametrize("version", TESTED, ids=lambda v: f"python{v[0]}.{v[1]}")
def test_wheel_installs_and_imports_in_a_fresh_venv(wheel, tmp_path, version):
    python = make_venv(INTERPRETERS[version], tmp_path / "venv")
    subprocess.run([str(python), "-m", "pip", "install", "-q", "--no-index", "--no-deps",
                    "--disable-pip-version-check", str(wheel)], check=True)
    work = tmp_path / "work"
    work.mkdir()
    shutil.copy(TESTS / "stub_check.py", work)
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    out = subprocess.run([str(python), "-c", IMPORT_CHECK], cwd=work, env=env, capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout.startswith("imported "), out.stdout
    stub = subprocess.run([str(python), "stub_check.py"], cwd=work, env=env, capture_output=True, text=True)
    assert stub.returncode == 0, stub.stdout + stub.stderr


@pytest.mark.parametrize("version", OLDER[-1:], ids=lambda v: f"python{v[0]}.{v[1]}")
def test_older_interpreter_refuses_the_wheel(wheel, tmp_path, version):
    python = make_venv(INTERPRETERS[version], tmp_path / "venv")
    out = subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--no-deps",
                          "--disable-pip-version-check", str(wheel)], capture_output=True, text=True)
    assert out.returncode != 0
    assert "is not a supported wheel on this platform" in out.stderr, out.stderr


def test_some_interpreter_is_tested():
    assert TESTED, f"no CPython {LOWEST_SERVED[0]}.{LOWEST_SERVED[1]} or later found: {sorted(INTERPRETERS)}"
