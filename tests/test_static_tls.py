"""The module's thread-local storage. The module is marked for static TLS
(the statement arena's thread state and mimalloc's heap pointer are
initial-exec), so at import the loader must place its whole thread-local
segment in the spare static TLS that glibc keeps for libraries opened with
dlopen, shared with every such library loaded before it.

Measured with glibc 2.36 and Python 3.11, in a fresh interpreter with ctypes
loaded: a library opened with dlopen finds 1712 bytes of that spare room.
The module's segment was 1568 bytes while its scratch lists and caches were
thread-locals themselves, so a library with more than 144 bytes of
initial-exec TLS loaded first made `import vantrel._native` fail with
"cannot allocate memory in static TLS block". With each of them behind one
pointer (sql/support/per_thread.h) it is 448 bytes, and a library of up to
1264 bytes may come first."""
import os
import pathlib
import subprocess
import sys

import pytest

import vantrel._native as native
from needed import MODULE_TLS_BUDGET, elf_tls

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", ROOT / "build"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD

# tests/static_tls/tls_hog.c: fails the import with a 1568-byte segment, and
# leaves a margin of about 240 bytes to the module as it is.
HOG_BYTES = 1024


def hog_path():
    path = BUILD / "tests" / "python" / "libtls_hog.so"
    if not path.exists():
        # A skip would count as a pass: the library is built with the C++ tests.
        pytest.fail(f"static TLS test library not built: no {path}; run `make build` (with the C++ tests on) "
                    "first, or set BUILD_DIR to the build folder", pytrace=False)
    return path


def test_module_thread_local_segment_stays_within_budget():
    size, _ = elf_tls(native.__file__)
    assert 0 < size <= MODULE_TLS_BUDGET, f"the module's thread-local segment is {size} bytes"


def test_hog_holds_the_static_tls_it_claims():
    assert elf_tls(hog_path()) == (HOG_BYTES, True)


# Loaded in a fresh interpreter: once imported, the module's segment is
# placed for good, and the hog must come first.
IMPORT_AFTER_HOG = """
import ctypes, json, sys
hog = ctypes.CDLL(sys.argv[1])
hog.tls_hog_bytes.restype = ctypes.c_size_t
assert hog.tls_hog_bytes() == int(sys.argv[2])
import vantrel._native as native
schema = {"tables": [{"name": "t", "columns": [{"name": "a", "type": "INT"}]}]}
for sql in ("SELECT a FROM t", "SELECT b FROM t"):
    print(json.loads(native.validate_sql_with_schema_json(json.dumps({"sql": sql, "schema": schema})))["valid"])
"""


def test_module_imports_after_a_library_holding_static_tls():
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [str(ROOT), os.environ.get("PYTHONPATH")])))
    run = subprocess.run([sys.executable, "-c", IMPORT_AFTER_HOG, str(hog_path()), str(HOG_BYTES)], cwd=ROOT, env=env,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    # The column a is the table's, b is not.
    assert run.stdout.split() == ["True", "False"]
