"""Real engines for the tests that run SQL: a private PostgreSQL server made
from the binaries of Debian's `postgresql` package (tools/dev/setup.sh
installs it), in a temporary folder, listening on a Unix socket only.

Tests take the session's server through the `postgres` fixture
(tests/conftest.py); where PostgreSQL is not installed they are skipped,
and the skip says so.
"""
import contextlib
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest

POSTGRES_ROOT = pathlib.Path("/usr/lib/postgresql")
# psql's separators between fields and rows, and its text for NULL: control
# characters that no test value holds.
FIELD, ROW, NULL = "\x1f", "\x1e", "\x1d"


def postgres_binaries(root=POSTGRES_ROOT):
    """The bin folder of the newest PostgreSQL installed, or None."""
    versions = [p for p in root.glob("*/bin") if p.parent.name.isdigit() and (p / "pg_ctl").exists()]
    return max(versions, key=lambda p: int(p.parent.name)) if versions else None


class PostgresServer:
    """A running server: `rows(sql)` gives the rows of a query as tuples of
    text (None for NULL), in the order the server sends them."""

    def __init__(self, bindir, socket_dir, port, as_user):
        self.bindir, self.socket_dir, self.port, self.as_user = bindir, socket_dir, port, as_user

    def rows(self, sql):
        out = subprocess.run(
            [*self.as_user, str(self.bindir / "psql"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
             "-F", FIELD, "-R", ROW, "-P", f"null={NULL}", "-h", str(self.socket_dir), "-p", str(self.port),
             "-U", "postgres", "-d", "postgres", "-c", sql],
            capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise RuntimeError(f"PostgreSQL refused {sql!r}: {out.stderr.strip()}")
        text = out.stdout.rstrip("\n")
        return [tuple(None if f == NULL else f for f in row.split(FIELD)) for row in text.split(ROW) if row != ""]


@contextlib.contextmanager
def postgres_server():
    """Starts a private server for the block and stops it after, whatever
    happened; skips the caller where PostgreSQL is not installed."""
    bindir = postgres_binaries()
    if bindir is None:
        pytest.skip(f"PostgreSQL is not installed (no {POSTGRES_ROOT}/<version>/bin/pg_ctl): "
                    "`make setup` installs Debian's postgresql package")
    # initdb and postgres refuse to run as root: as root they run as the
    # package's postgres user, in folders that user owns.
    as_user = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []
    root = pathlib.Path(tempfile.mkdtemp(prefix="vantrel-postgres-"))
    data, sockets, port = root / "data", root / "sockets", 5432
    sockets.mkdir()
    if as_user:
        shutil.chown(root, "postgres")
        shutil.chown(sockets, "postgres")
    try:
        subprocess.run([*as_user, str(bindir / "initdb"), "-D", str(data), "-U", "postgres", "-A", "trust",
                        "-E", "UTF8", "--no-locale"], check=True, capture_output=True, timeout=120)
        subprocess.run([*as_user, str(bindir / "pg_ctl"), "-D", str(data), "-l", str(root / "server.log"), "-w",
                        "-o", f"-c listen_addresses='' -k {sockets} -p {port}", "start"],
                       check=True, capture_output=True, timeout=120)
        try:
            yield PostgresServer(bindir, sockets, port, as_user)
        finally:
            subprocess.run([*as_user, str(bindir / "pg_ctl"), "-D", str(data), "-m", "fast", "-w", "stop"],
                           capture_output=True, timeout=120)
    finally:
        shutil.rmtree(root, ignore_errors=True)
