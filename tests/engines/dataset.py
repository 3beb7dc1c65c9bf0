"""The one data set every engine test loads: small, fixed, and awkward on
purpose (NULLs in every column type, dates across a year boundary and on
Sundays, decimals, negative numbers, unicode and quotes, duplicate keys).

Each column has a portable kind; the engines map it to their own type."""
import datetime
import json

D = datetime.date
TS = datetime.datetime

# kind per engine: DuckDB, SQLite, PostgreSQL
TYPES = {
    "int": ("INTEGER", "INTEGER", "INTEGER"),
    "text": ("VARCHAR", "TEXT", "VARCHAR(60)"),
    "decimal": ("DECIMAL(10,2)", "REAL", "DECIMAL(10,2)"),
    "double": ("DOUBLE", "REAL", "DOUBLE PRECISION"),
    "date": ("DATE", "TEXT", "DATE"),
    "timestamp": ("TIMESTAMP", "TEXT", "TIMESTAMP"),
    "bool": ("BOOLEAN", "INTEGER", "BOOLEAN"),
}
ENGINE_INDEX = {"duckdb": 0, "sqlite": 1, "postgresql": 2}

# t: one row per order, with every awkward value somewhere.
T_COLUMNS = [("id", "int"), ("grp", "text"), ("x", "int"), ("y", "int"), ("amount", "decimal"),
             ("ratio", "double"), ("d", "date"), ("ts", "timestamp"), ("s", "text"), ("flag", "bool")]
T_ROWS = [
    (1, "a", 7, 2, 12.50, 0.5, D(2023, 12, 31), TS(2023, 12, 31, 23, 59, 59), "plain", True),
    (2, "a", -7, 2, -3.25, 1.25, D(2024, 1, 1), TS(2024, 1, 1, 0, 0, 0), "O'Brien", False),
    (3, "b", 10, 3, 100.00, -2.5, D(2024, 1, 7), TS(2024, 1, 7, 12, 30, 0), "Zoë", True),
    (4, "b", None, 4, None, None, None, None, None, None),
    (5, "c", 0, None, 0.01, 3.0, D(2024, 2, 29), TS(2024, 2, 29, 6, 0, 0), "a,b", False),
    (6, None, 5, 5, 7.77, 0.0, D(2024, 3, 3), TS(2024, 3, 3, 18, 45, 30), "", True),
    (7, "c", 9, -2, 55.55, 9.75, D(2023, 1, 1), TS(2023, 1, 1, 9, 15, 0), 'say "hi"', None),
    (8, "a", 3, 2, 12.50, 0.5, D(2024, 12, 29), TS(2024, 12, 29, 23, 0, 0), "tab\there", True),
    (9, "d", 1, 1, 1.10, -0.25, D(2024, 6, 15), TS(2024, 6, 15, 15, 0, 0), "ÄBC", False),
    (10, "b", 10, 3, 100.00, 2.5, D(2024, 1, 6), TS(2024, 1, 6, 1, 2, 3), "back\\slash", True),
    (11, "a", None, 2, 5.00, None, D(2023, 12, 30), None, "Mixed Case", False),
    (12, "d", 2, 7, 2.00, 1.0, D(2024, 7, 4), TS(2024, 7, 4, 4, 4, 4), "%_like", None),
]

# u: lines of the orders, with duplicate, missing and dangling keys.
U_COLUMNS = [("id", "int"), ("t_id", "int"), ("k", "text"), ("qty", "int")]
U_ROWS = [
    (1, 1, "p", 2), (2, 1, "q", 1), (3, 2, "p", None), (4, 3, "r", 5), (5, 3, "r", 5),
    (6, None, "p", 1), (7, 99, "s", 3), (8, 5, None, 0), (9, 7, "q", -1), (10, 10, "p", 4),
]

# a, b, c: small tables for join shapes (comma joins next to outer joins).
ABC_COLUMNS = [("k", "int"), ("v", "text")]
A_ROWS = [(1, "a1"), (2, "a2"), (3, "a3"), (None, "a-null")]
B_ROWS = [(2, "b2"), (3, "b3"), (4, "b4"), (None, "b-null")]
C_ROWS = [(3, "c3"), (4, "c4"), (5, "c5"), (3, "c3-dup")]

TABLES = {
    "t": (T_COLUMNS, T_ROWS),
    "u": (U_COLUMNS, U_ROWS),
    "a": (ABC_COLUMNS, A_ROWS),
    "b": (ABC_COLUMNS, B_ROWS),
    "c": (ABC_COLUMNS, C_ROWS),
}


def create_statements(engine):
    """CREATE TABLE statements of the data set for one engine."""
    at = ENGINE_INDEX[engine]
    out = []
    for name, (columns, _) in TABLES.items():
        cols = ", ".join(f"{c} {TYPES[kind][at]}" for c, kind in columns)
        out.append(f"CREATE TABLE {name} ({cols})")
    return out


def schema_json(engine):
    """The tables as the JSON schema `varilex transpile --schema` reads,
    with the column types one engine gives them."""
    at = ENGINE_INDEX[engine]
    tables = [{"name": name, "columns": [{"name": c, "type": TYPES[kind][at]} for c, kind in columns]}
              for name, (columns, _) in TABLES.items()]
    return json.dumps({"tables": tables})


def engine_rows(engine, table):
    """The rows of one table as parameters for one engine: SQLite keeps
    dates and timestamps as ISO text and booleans as 0/1."""
    columns, rows = TABLES[table]
    if engine != "sqlite":
        return rows
    out = []
    for row in rows:
        values = []
        for value in row:
            if isinstance(value, TS):
                value = value.isoformat(" ")
            elif isinstance(value, D):
                value = value.isoformat()
            elif isinstance(value, bool):
                value = int(value)
            values.append(value)
        out.append(tuple(values))
    return out
