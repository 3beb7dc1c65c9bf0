"""Real engines for the meaning tests: DuckDB and SQLite in-process, and
PostgreSQL on a private server started for the test session (socket only,
in a temporary folder), each loaded with tests/engines/dataset.py.

`Engine.run(sql)` gives the rows, or raises EngineError when the engine
refuses the SQL. `same_rows` compares two results after `normalise`:
numbers to nine significant digits, dates and timestamps as ISO text,
booleans kept apart from numbers unless the comparison crosses engines
(SQLite has no booleans)."""
import datetime
import decimal
import math
import os
import pathlib
import shutil
import sqlite3
import subprocess
import tempfile
import time

from tests.engines import dataset


class EngineError(Exception):
    pass


class Unavailable(Exception):
    """The engine cannot run on this machine (said, not failed)."""


class Engine:
    name = ""

    def run(self, sql):
        raise NotImplementedError

    def close(self):
        pass


class DuckDB(Engine):
    name = "duckdb"

    def __init__(self):
        try:
            import duckdb
        except ImportError as e:  # the setup installs it
            raise Unavailable(f"duckdb is not installed: {e}")
        self._duckdb = duckdb
        self.con = duckdb.connect()
        self.con.execute("SET TimeZone = 'UTC'")
        for statement in dataset.create_statements("duckdb"):
            self.con.execute(statement)
        for table, (columns, _) in dataset.TABLES.items():
            marks = ", ".join("?" for _ in columns)
            self.con.executemany(f"INSERT INTO {table} VALUES ({marks})", dataset.engine_rows("duckdb", table))

    def run(self, sql):
        try:
            return self.con.execute(sql).fetchall()
        except self._duckdb.Error as e:
            raise EngineError(str(e).splitlines()[0]) from None

    def close(self):
        self.con.close()


class SQLite(Engine):
    name = "sqlite"

    def __init__(self):
        self.con = sqlite3.connect(":memory:")
        for statement in dataset.create_statements("sqlite"):
            self.con.execute(statement)
        for table, (columns, _) in dataset.TABLES.items():
            marks = ", ".join("?" for _ in columns)
            self.con.executemany(f"INSERT INTO {table} VALUES ({marks})", dataset.engine_rows("sqlite", table))

    def run(self, sql):
        try:
            return self.con.execute(sql).fetchall()
        except (sqlite3.Error, sqlite3.Warning, OverflowError, ValueError) as e:
            raise EngineError(str(e)) from None

    def close(self):
        self.con.close()


def _postgres_bin():
    root = pathlib.Path("/usr/lib/postgresql")
    if not root.is_dir():
        return None
    versions = sorted((p for p in root.iterdir() if (p / "bin" / "initdb").exists()),
                      key=lambda p: int(p.name) if p.name.isdigit() else 0)
    return versions[-1] / "bin" if versions else None


class PostgreSQL(Engine):
    """A private server: initdb into a temporary folder, started on a Unix
    socket there with no TCP listener, stopped by close() whatever happened.
    As root it runs as the `postgres` user the Debian package creates (the
    server refuses root)."""
    name = "postgresql"

    def __init__(self):
        try:
            import psycopg
        except ImportError as e:
            raise Unavailable(f"psycopg is not installed: {e}")
        self._psycopg = psycopg
        bindir = _postgres_bin()
        if bindir is None:
            raise Unavailable("the postgresql package is not installed (/usr/lib/postgresql/*/bin)")
        self.bindir = bindir
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="vantrel-pg-"))
        self.data = self.tmp / "data"
        self.sock = self.tmp / "sock"
        self.sock.mkdir()
        self.prefix = []
        if os.geteuid() == 0:
            if shutil.which("runuser") is None:
                raise Unavailable("running as root without runuser: cannot start PostgreSQL as another user")
            try:
                subprocess.run(["id", "postgres"], check=True, capture_output=True)
            except subprocess.CalledProcessError:
                raise Unavailable("no postgres user to run the server as")
            os.chmod(self.tmp, 0o755)
            shutil.chown(self.tmp, "postgres")
            shutil.chown(self.sock, "postgres")
            self.prefix = ["runuser", "-u", "postgres", "--"]
        self.port = 5432 + os.getpid() % 1000 + 1000
        self.started = False
        try:
            self._cmd(["initdb", "-D", str(self.data), "-A", "trust", "-U", "postgres", "--locale=C.UTF-8",
                       "-E", "UTF8", "--no-sync"])
            options = (f"-c listen_addresses='' -k {self.sock} -p {self.port} -c fsync=off "
                       "-c synchronous_commit=off -c full_page_writes=off -c TimeZone=UTC")
            self._cmd(["pg_ctl", "-D", str(self.data), "-o", options, "-w", "-t", "60",
                       "-l", str(self.tmp / "log"), "start"])
            self.started = True
            self.con = psycopg.connect(host=str(self.sock), port=self.port, user="postgres", dbname="postgres",
                                       autocommit=True)
            for statement in dataset.create_statements("postgresql"):
                self.con.execute(statement)
            for table, (columns, _) in dataset.TABLES.items():
                marks = ", ".join("%s" for _ in columns)
                with self.con.cursor() as cur:
                    cur.executemany(f"INSERT INTO {table} VALUES ({marks})",
                                    dataset.engine_rows("postgresql", table))
        except Exception:
            self.close()
            raise

    def _cmd(self, argv):
        full = self.prefix + [str(self.bindir / argv[0])] + argv[1:]
        done = subprocess.run(full, capture_output=True, text=True)
        if done.returncode != 0:
            log = self.tmp / "log"
            tail = log.read_text(errors="replace")[-2000:] if log.exists() else ""
            raise Unavailable(f"{argv[0]} failed: {done.stderr.strip()[-2000:]} {tail}")

    def run(self, sql):
        try:
            with self.con.cursor() as cur:
                cur.execute(sql.encode() if isinstance(sql, str) else sql)
                return cur.fetchall() if cur.description is not None else []
        except self._psycopg.Error as e:
            raise EngineError(str(e).splitlines()[0] if str(e) else type(e).__name__) from None

    def close(self):
        try:
            if getattr(self, "con", None) is not None:
                self.con.close()
        finally:
            if self.started:
                try:
                    self._cmd(["pg_ctl", "-D", str(self.data), "-m", "immediate", "-w", "stop"])
                except Unavailable:
                    pass
                self.started = False
            shutil.rmtree(self.tmp, ignore_errors=True)


FACTORIES = {"duckdb": DuckDB, "sqlite": SQLite, "postgresql": PostgreSQL}


def open_engine(name):
    """The engine, or an Unavailable saying why it cannot run here."""
    start = time.monotonic()
    engine = FACTORIES[name]()
    engine.opened_in = time.monotonic() - start
    return engine


def _number(value):
    if isinstance(value, float) and (math.isnan(value) or math.isinf(value)):
        return ("num", str(value))
    f = float(value)
    if f == 0:
        f = 0.0  # -0.0 and 0.0 are one value
    return ("num", format(f, ".9g"))


def normalise(value, across_engines=False):
    """One comparable form of a result value."""
    if value is None:
        return None
    if isinstance(value, bool):
        return _number(int(value)) if across_engines else ("bool", value)
    if isinstance(value, (int, float, decimal.Decimal)):
        return _number(value)
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        return ("text", value.isoformat(" "))
    if isinstance(value, (datetime.date, datetime.time)):
        return ("text", value.isoformat())
    if isinstance(value, datetime.timedelta):
        return ("interval", value.total_seconds())
    if isinstance(value, (bytes, bytearray, memoryview)):
        return ("bytes", bytes(value).hex())
    if isinstance(value, (list, tuple)):
        return ("list", tuple(normalise(v, across_engines) for v in value))
    if isinstance(value, dict):
        return ("map", tuple(sorted((str(k), normalise(v, across_engines)) for k, v in value.items())))
    if isinstance(value, str) and across_engines:
        # SQLite keeps dates and timestamps as text; a 'T' separator is one
        # spelling of the same moment.
        if len(value) == 19 and value[10] == "T" and value[4] == "-":
            value = value[:10] + " " + value[11:]
        return ("text", value)
    return ("text", str(value))


def normalise_rows(rows, ordered, across_engines=False):
    out = [tuple(normalise(v, across_engines) for v in row) for row in rows]
    return out if ordered else sorted(out, key=repr)


def same_rows(expected, actual, ordered, across_engines=False):
    return normalise_rows(expected, ordered, across_engines) == normalise_rows(actual, ordered, across_engines)
