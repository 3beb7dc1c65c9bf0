import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import pytest  # noqa: E402

sys.path.insert(0, str(ROOT / "tests"))
from engines import postgres_server  # noqa: E402


@pytest.fixture(scope="session")
def postgres():
    """The session's private PostgreSQL server (tests/engines.py); the tests
    that take it are skipped where PostgreSQL is not installed."""
    with postgres_server() as server:
        yield server
