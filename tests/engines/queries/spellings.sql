# Spellings that a writer must keep: types and calls whose names differ
# between dialects, or which the writer spells in a form of its own.

# PostgreSQL's date_part is double precision, its EXTRACT numeric: as
# text the epoch of one differs from the other's (1704067199 against
# 1704067199.000000). DuckDB writes a double's text with a fraction
# (1704067199.0) whatever the call.
[date_part_text_postgres] postgresql ordered !duckdb
SELECT id, CAST(date_part('epoch', ts) AS TEXT) AS e FROM t ORDER BY id

[date_part_string_part] duckdb postgresql ordered
SELECT id, date_part('year', d) AS y, date_part('month', d) AS m FROM t ORDER BY id

# BigQuery's INT is its INT64: a product past 32 bits stays a number.
[int_is_int64_bigquery] bigquery ordered
SELECT id, CAST(x AS INT) * CAST(1000000000 AS INT) AS big FROM t ORDER BY id
== duckdb
SELECT id, CAST(x AS BIGINT) * 1000000000 AS big FROM t ORDER BY id

[float64_bigquery] bigquery ordered
SELECT id, CAST(x AS FLOAT64) / 4 AS q, CAST(y AS INT64) AS n FROM t ORDER BY id
== duckdb
SELECT id, CAST(x AS DOUBLE) / 4 AS q, CAST(y AS BIGINT) AS n FROM t ORDER BY id

# ClickHouse's unsigned types: PostgreSQL is given the next wider signed
# type, which holds every value.
[unsigned_clickhouse] clickhouse ordered
SELECT id, CAST(x AS UInt8) AS a, CAST(x AS UInt16) AS b, CAST(x AS UInt32) AS c, CAST(x AS UInt64) AS e FROM t WHERE x >= 0 ORDER BY id
== duckdb
SELECT id, CAST(x AS UTINYINT) AS a, CAST(x AS USMALLINT) AS b, CAST(x AS UINTEGER) AS c, CAST(x AS UBIGINT) AS e FROM t WHERE x >= 0 ORDER BY id

# DuckDB's STRFTIME formats by strftime directives; PostgreSQL's TO_CHAR by
# its template, SQLite's strftime takes the format first.
[strftime_formats_duckdb] duckdb ordered
SELECT id, STRFTIME(ts, '%Y-%m-%d %H:%M:%S') AS a, STRFTIME(d, '%d/%m/%y') AS b FROM t ORDER BY id

[strftime_minutes_duckdb] duckdb ordered
SELECT id, STRFTIME(ts, '%H:%M') AS hm, STRFTIME(d, '%j') AS doy FROM t ORDER BY id

# T-SQL's CONVERT(type, value) without a style is a cast.
[convert_tsql] tsql ordered
SELECT id, CONVERT(INT, x) + 1 AS a, CONVERT(BIGINT, y) * 3 AS b FROM t ORDER BY id
== duckdb
SELECT id, CAST(x AS INT) + 1 AS a, CAST(y AS BIGINT) * 3 AS b FROM t ORDER BY id

# BigQuery's BIGNUMERIC keeps every digit: PostgreSQL's NUMERIC does too.
[bignumeric_bigquery] bigquery ordered
SELECT id, CAST(amount AS BIGNUMERIC) * 3 AS a FROM t ORDER BY id
== postgresql
SELECT id, CAST(amount AS NUMERIC) * 3 AS a FROM t ORDER BY id

# MySQL's DATE_FORMAT letters: %i the minutes, %M the month name.
[date_format_mysql_letters] mysql ordered
SELECT id, DATE_FORMAT(ts, '%Y-%m-%d %H:%i:%S') AS a, DATE_FORMAT(d, '%d.%m.%y') AS b FROM t ORDER BY id
== duckdb
SELECT id, STRFTIME(ts, '%Y-%m-%d %H:%M:%S') AS a, STRFTIME(d, '%d.%m.%y') AS b FROM t ORDER BY id

# BigQuery's FORMAT_DATE takes the format first.
[format_date_bigquery] bigquery ordered
SELECT id, FORMAT_DATE('%Y-%m', d) AS ym, FORMAT_DATE('%d.%m.%Y', d) AS dmy FROM t ORDER BY id
== duckdb
SELECT id, STRFTIME(d, '%Y-%m') AS ym, STRFTIME(d, '%d.%m.%Y') AS dmy FROM t ORDER BY id
