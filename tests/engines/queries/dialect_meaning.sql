# Constructs whose meaning differs between dialects under one spelling: the
# writer must keep the source's meaning in the target, or say it cannot.

# Day of week: DuckDB numbers Sunday 0, ISO 7, PostgreSQL's DOW 0.
[dayofweek_duckdb] duckdb ordered
SELECT id, dayofweek(d) AS dow FROM t ORDER BY id

[isodow_duckdb] duckdb ordered
SELECT id, isodow(d) AS dow FROM t ORDER BY id

[extract_dow_postgres] duckdb postgresql ordered
SELECT id, EXTRACT(DOW FROM d) AS dow FROM t ORDER BY id

[extract_isodow] duckdb postgresql ordered
SELECT id, EXTRACT(ISODOW FROM d) AS dow FROM t ORDER BY id

[strftime_weekday_sqlite] sqlite ordered
SELECT id, CAST(strftime('%w', d) AS INTEGER) AS dow FROM t ORDER BY id

[dayofweek_snowflake] snowflake ordered
SELECT id, DAYOFWEEK(d) AS dow FROM t ORDER BY id
== duckdb
SELECT id, dayofweek(d) AS dow FROM t ORDER BY id

[dayofweek_mysql] mysql ordered
SELECT id, DAYOFWEEK(d) AS dow FROM t ORDER BY id
== duckdb
SELECT id, dayofweek(d) + 1 AS dow FROM t ORDER BY id

[dayofweek_spark] spark ordered
SELECT id, DAYOFWEEK(d) AS dow FROM t ORDER BY id
== duckdb
SELECT id, dayofweek(d) + 1 AS dow FROM t ORDER BY id

[day_of_week_trino] trino ordered
SELECT id, DAY_OF_WEEK(d) AS dow FROM t ORDER BY id
== duckdb
SELECT id, isodow(d) AS dow FROM t ORDER BY id

[dayofweek_arithmetic] duckdb ordered
SELECT id, dayofweek(d) * 10 + 1 AS dow FROM t ORDER BY id

[datepart_weekday_tsql] tsql ordered
SELECT id, DATEPART(WEEKDAY, d) AS dow FROM t ORDER BY id
== duckdb
SELECT id, dayofweek(d) + 1 AS dow FROM t ORDER BY id

[extract_dayofweek_bigquery] bigquery ordered
SELECT id, EXTRACT(DAYOFWEEK FROM d) AS dow FROM t ORDER BY id
== duckdb
SELECT id, dayofweek(d) + 1 AS dow FROM t ORDER BY id

# One row value in COUNT(DISTINCT ...) counts rows whose fields are NULL too.
[count_distinct_row] duckdb postgresql
SELECT COUNT(DISTINCT (x, y)) FROM t

[count_distinct_two_args] duckdb postgresql
SELECT COUNT(DISTINCT x) + COUNT(DISTINCT y) FROM t

# NULL placement when ORDER BY says nothing: DuckDB puts NULLs last both
# ways; PostgreSQL treats NULL as the largest value; SQLite as the smallest.
[order_desc_default_nulls] duckdb sqlite postgresql ordered
SELECT id, x FROM t ORDER BY x DESC, id

[order_asc_default_nulls] duckdb sqlite postgresql ordered
SELECT id, x FROM t ORDER BY x, id

[rank_default_nulls] duckdb sqlite postgresql
SELECT id, RANK() OVER (ORDER BY x DESC) AS r FROM t

[row_number_default_nulls] duckdb sqlite postgresql
SELECT id, ROW_NUMBER() OVER (ORDER BY y, id) AS r FROM t

[order_mysql_default] mysql ordered
SELECT id, x FROM t ORDER BY x DESC, id
== duckdb
SELECT id, x FROM t ORDER BY x DESC NULLS LAST, id

[order_tsql_default] tsql ordered
SELECT id, x FROM t ORDER BY x, id
== duckdb
SELECT id, x FROM t ORDER BY x NULLS FIRST, id

# Semi and anti joins: targets without them need EXISTS / NOT EXISTS.
[semi_join] duckdb
SELECT t.id FROM t SEMI JOIN u ON u.t_id = t.id

[anti_join] duckdb
SELECT t.id FROM t ANTI JOIN u ON u.t_id = t.id

[clickhouse_left_anti] clickhouse
SELECT t.id FROM t LEFT ANTI JOIN u ON u.t_id = t.id
== duckdb
SELECT t.id FROM t ANTI JOIN u ON u.t_id = t.id

# Division: integer in PostgreSQL, SQLite and T-SQL; true division in DuckDB,
# MySQL, BigQuery, Snowflake.
[divide_int_literals] duckdb sqlite postgresql
SELECT 7 / 2 AS q, -7 / 2 AS nq

[divide_int_columns] duckdb sqlite postgresql
SELECT id, x / y AS q FROM t WHERE y <> 0

[divide_cast_int] duckdb sqlite postgresql
SELECT id, CAST(x AS INTEGER) / CAST(y AS INTEGER) AS q FROM t WHERE y <> 0

[integer_divide_op] duckdb
SELECT id, x // y AS q FROM t WHERE y <> 0

[divide_decimal] duckdb postgresql
SELECT id, amount / 4 AS q FROM t

# Functions whose meaning differs under one name.
[log_one_arg] duckdb postgresql
SELECT LOG(1000) AS l, LN(100) AS n

[log_two_args] postgresql
SELECT LOG(2, 64) AS l

[log_one_arg_sqlite] sqlite
SELECT LOG(1000) AS l

[log_one_arg_mysql] mysql
SELECT LOG(100) AS l
== duckdb
SELECT LN(100) AS l

[substr_negative] duckdb sqlite
SELECT id, SUBSTR(s, -3) AS tail, SUBSTR(s, -3, 2) AS mid FROM t

[greatest_least_null] duckdb postgresql
SELECT id, GREATEST(x, y) AS g, LEAST(x, y) AS l FROM t

[greatest_three_null] duckdb postgresql
SELECT id, GREATEST(x, y, id - 6) AS g, LEAST(y, x, 3) AS l FROM t

# SQLite's MAX and MIN of many arguments give NULL for a NULL argument.
[max_scalar_sqlite] sqlite
SELECT id, MAX(x, y) AS g, MIN(x, y, 3) AS l FROM t

# MySQL's GREATEST gives NULL for a NULL argument.
[greatest_null_mysql] mysql
SELECT id, GREATEST(x, y) AS g, LEAST(x, id) AS l FROM t
== duckdb
SELECT id, CASE WHEN x IS NULL OR y IS NULL THEN NULL ELSE GREATEST(x, y) END AS g, CASE WHEN x IS NULL THEN NULL ELSE LEAST(x, id) END AS l FROM t

# MySQL's LENGTH counts bytes; CHAR_LENGTH counts characters.
[char_length_mysql] mysql
SELECT id, CHAR_LENGTH(s) AS n FROM t
== duckdb
SELECT id, LENGTH(s) AS n FROM t

[byte_length_mysql] mysql
SELECT id, LENGTH(s) AS b, CHAR_LENGTH(s) AS n FROM t
== duckdb
SELECT id, STRLEN(s) AS b, LENGTH(s) AS n FROM t

[length_unicode] duckdb sqlite postgresql
SELECT id, LENGTH(s) FROM t

[concat_null] duckdb postgresql
SELECT id, CONCAT(grp, NULL, s) AS c FROM t

[concat_op_null] duckdb sqlite postgresql
SELECT id, grp || s AS c FROM t

[try_cast_bad] duckdb
SELECT id, TRY_CAST(s AS INTEGER) FROM t

[safe_cast_bigquery] bigquery
SELECT id, SAFE_CAST(s AS INT64) AS n, SAFE_CAST(amount AS INT64) AS a FROM t
== duckdb
SELECT id, TRY_CAST(s AS BIGINT) AS n, TRY_CAST(amount AS BIGINT) AS a FROM t

# Oracle's DATE holds a time of day: a cast of a timestamp to DATE keeps it.
[cast_timestamp_date] duckdb postgresql
SELECT id, CAST(ts AS DATE) AS day FROM t

[cast_timestamp_date_oracle] oracle
SELECT id, CAST(ts AS DATE) AS day FROM t
== duckdb
SELECT id, CAST(ts AS TIMESTAMP) AS day FROM t

[date_minus_date] duckdb postgresql
SELECT id, d - DATE '2024-01-01' AS days FROM t

[date_minus_date_columns] duckdb postgresql
SELECT t.id, t.d - u.d AS days FROM t JOIN t AS u ON u.id = t.id + 1

# SQLite's STRFTIME takes the format first, DuckDB's the value first.
[strftime_duckdb] duckdb
SELECT id, STRFTIME(d, '%Y-%m') AS ym FROM t

[strftime_sqlite] sqlite
SELECT id, STRFTIME('%Y-%m', d) AS ym FROM t

[date_trunc_week] duckdb postgresql
SELECT id, DATE_TRUNC('week', d) FROM t

[cast_real_to_int] duckdb postgresql
SELECT CAST(2.5 AS INTEGER), CAST(-2.5 AS INTEGER), CAST(3.5 AS INTEGER)

[cast_real_to_int_sqlite] sqlite
SELECT CAST(2.5 AS INTEGER), CAST(-2.5 AS INTEGER), CAST(3.5 AS INTEGER)

[regexp_replace_first] duckdb
SELECT id, REGEXP_REPLACE(s, '[aeiou]', '*') FROM t

[regexp_replace_all_duckdb] duckdb
SELECT id, REGEXP_REPLACE(s, '[aeiou]', '*', 'g') FROM t

[regexp_replace_postgres] postgresql
SELECT id, REGEXP_REPLACE(s, '[aeiou]', '*') FROM t

[regexp_replace_mysql] mysql
SELECT id, REGEXP_REPLACE(s, '[aeiou]', '*') FROM t
== duckdb
SELECT id, REGEXP_REPLACE(s, '[aeiou]', '*', 'g') FROM t

[regexp_replace_snowflake] snowflake
SELECT id, REGEXP_REPLACE(s, '[aeiou]', '*') FROM t
== duckdb
SELECT id, REGEXP_REPLACE(s, '[aeiou]', '*', 'g') FROM t

# A regular-expression match in its call spellings: partial, as the operator.
[regexp_like_mysql] mysql
SELECT id FROM t WHERE REGEXP_LIKE(s, '[,%]')
== duckdb
SELECT id FROM t WHERE regexp_matches(s, '[,%]')

[regexp_match_clickhouse] clickhouse
SELECT id FROM t WHERE match(s, '[,%]')
== duckdb
SELECT id FROM t WHERE regexp_matches(s, '[,%]')

[array_subscript_duckdb] duckdb
SELECT id, [x, y, id][1] AS first FROM t

[array_subscript_postgres] postgresql
SELECT id, (ARRAY[x, y, id])[1] AS first FROM t

[array_subscript_snowflake] snowflake
SELECT id, ARRAY_CONSTRUCT(x, y, id)[0] AS first FROM t
== duckdb
SELECT id, [x, y, id][1] AS first FROM t

# Set operations and joins read as each engine reads them.
[set_ops_parenthesised] duckdb postgresql
SELECT 1 AS x UNION SELECT * FROM (SELECT 2) AS s EXCEPT SELECT 1

[set_ops_chain_sqlite] sqlite
SELECT 1 AS x UNION SELECT 2 EXCEPT SELECT 1

[intersect_binds_tighter] duckdb postgresql
SELECT k FROM a UNION SELECT k FROM b INTERSECT SELECT k FROM c

[except_distinct_grouped] duckdb postgresql
SELECT 1 AS x EXCEPT (SELECT 2 UNION SELECT 1)

[comma_then_full_join] duckdb postgresql sqlite
SELECT a.k, b.k, c.k FROM a, b FULL JOIN c ON b.k = c.k

[comma_then_left_join] duckdb postgresql sqlite
SELECT a.k, b.k, c.k FROM a, b LEFT JOIN c ON b.k = c.k WHERE a.k = 2

# Snowflake's RLIKE, REGEXP and REGEXP_LIKE match the whole text; the other
# dialects' matches take any part: anchored where written for them, a count
# of matches where written for Snowflake.
[rlike_snowflake] snowflake
SELECT id FROM t WHERE s RLIKE '[a-z]+'
== duckdb
SELECT id FROM t WHERE regexp_full_match(s, '[a-z]+')

[regexp_snowflake_operand] snowflake
SELECT id, s REGEXP '.' || grp || '.*' AS m FROM t
== duckdb
SELECT id, regexp_full_match(s, '.' || grp || '.*') AS m FROM t

[regexp_like_snowflake_flags] snowflake
SELECT id, REGEXP_LIKE(s, 'm.*e', 'i') AS m, REGEXP_LIKE(s, 'p|o''b.*', 'i') AS o FROM t
== duckdb
SELECT id, regexp_full_match(s, 'm.*e', 'i') AS m, regexp_full_match(s, 'p|o''b.*', 'i') AS o FROM t

[regexp_like_snowflake_alternation] snowflake
SELECT id FROM t WHERE REGEXP_LIKE(s, 'plain|a')
== duckdb
SELECT id FROM t WHERE regexp_full_match(s, 'plain|a')

[regexp_tilde_anywhere] duckdb postgresql
SELECT id, s ~ '[a-z]+' AS m, s !~ 'e' AS n FROM t

[regexp_tilde_operand] duckdb postgresql
SELECT id FROM t WHERE s ~ grp

[regexp_tilde_insensitive] postgresql
SELECT id, s ~* 'b' AS m FROM t

[regexp_matches_duckdb] duckdb
SELECT id, regexp_matches(s, '[a-z]+') AS m, regexp_matches(s, 'b', 'i') AS b FROM t WHERE NOT regexp_matches(s, '^$')

[regexp_full_match_duckdb] duckdb
SELECT id, regexp_full_match(s, '[a-z]+') AS m, regexp_full_match(s, 'm.*e', 'i') AS c, regexp_full_match(s, grp || '.*') AS g FROM t

# ClickHouse's length, substring, position, reverse and left count bytes;
# their UTF-8 variants (and CHAR_LENGTH) count characters ('Zoë', 'ÄBC').
[length_clickhouse] clickhouse
SELECT id, length(s) AS b, lengthUTF8(s) AS c, char_length(s) AS d, length([x, y]) AS n FROM t
== duckdb
SELECT id, strlen(s) AS b, length(s) AS c, length(s) AS d, 2 AS n FROM t

[text_utf8_clickhouse] clickhouse
SELECT id, substringUTF8(s, 2, 2) AS m, positionUTF8(s, 'e') AS p, reverseUTF8(s) AS r, leftUTF8(s, 2) AS l, rightUTF8(s, 2) AS g FROM t
== duckdb
SELECT id, substring(s, 2, 2) AS m, strpos(s, 'e') AS p, reverse(s) AS r, left(s, 2) AS l, right(s, 2) AS g FROM t

# SQLite maps the case of ASCII letters only.
[case_utf8_clickhouse] clickhouse !sqlite
SELECT id, upperUTF8(s) AS u, lowerUTF8(s) AS l FROM t
== duckdb
SELECT id, upper(s) AS u, lower(s) AS l FROM t

[text_characters] duckdb postgresql
SELECT id, LENGTH(s) AS c, SUBSTRING(s, 2, 2) AS m, STRPOS(s, 'e') AS p, REVERSE(s) AS r, LEFT(s, 2) AS l, RIGHT(s, 2) AS g FROM t

[regexp_contains_bigquery] bigquery
SELECT id FROM t WHERE REGEXP_CONTAINS(s, r'[a-z]+\s')
== duckdb
SELECT id FROM t WHERE regexp_matches(s, '[a-z]+\s')

# "." takes a newline in PostgreSQL, not in DuckDB, Snowflake, BigQuery.
[regexp_dot_newline] duckdb
SELECT id, regexp_matches(s || CHR(10) || grp, 'n.[a-d]') AS m, regexp_matches(grp || CHR(10), '[a-d].') AS e FROM t

[regexp_dot_newline_snowflake] snowflake
SELECT id, (s || CHR(10) || grp) RLIKE '.*n.[a-d]' AS m FROM t
== duckdb
SELECT id, regexp_full_match(s || CHR(10) || grp, '.*n.[a-d]') AS m FROM t

[regexp_dot_newline_postgres] postgresql
SELECT id, (s || CHR(10) || grp) ~ 'n.[a-d]' AS m, (grp || CHR(10)) ~* '[A-D].' AS e FROM t

# A whole-text match of a text with a final newline: the anchored pattern
# written for a partial match must not take the newline as the end.
[regexp_whole_final_newline_snowflake] snowflake
SELECT id, (grp || CHR(10)) RLIKE '[a-d]' AS m, grp RLIKE '[a-d]' AS g FROM t
== duckdb
SELECT id, regexp_full_match(grp || CHR(10), '[a-d]') AS m, regexp_full_match(grp, '[a-d]') AS g FROM t

# SQLite's JSON_EXTRACT gives the member's SQL value (x), DuckDB's its JSON
# text ("x"), compared here as its text.
[json_extract_sqlite_value] sqlite
SELECT id, JSON_EXTRACT('{"a": {"b": "x"}, "c": "it''s"}', '$.a.b') AS v, JSON_EXTRACT('{"c": "it''s"}', '$.c') AS c FROM t WHERE id < 3

[json_extract_duckdb_json] duckdb
SELECT id, CAST(JSON_EXTRACT('{"a": {"b": "x"}}', '$.a.b') AS VARCHAR) AS v, CAST(JSON_EXTRACT('{"a": 7}', '$.a') AS VARCHAR) AS n FROM t WHERE id < 3

# A cast to a declared STRING has numeric affinity in SQLite ('007' is 7).
[cast_string_spark] spark
SELECT id, CAST('007' AS STRING) AS z, CAST(x AS STRING) AS v FROM t
== duckdb
SELECT id, CAST('007' AS VARCHAR) AS z, CAST(x AS VARCHAR) AS v FROM t

# Text joined to an integer: '-7', not a subtraction or an error.
[concat_text_integer] postgresql
SELECT id, '-' || x AS c, x || '%' AS p FROM t

[concat_text_integer_redshift] redshift
SELECT id, '-' || x AS c, x || '%' AS p FROM t
== postgresql
SELECT id, '-' || x AS c, x || '%' AS p FROM t
