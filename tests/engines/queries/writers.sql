# The function and operator writers that change a construct per target:
# each row runs a writer's per-target branches through the engines.

# LIKE is case-sensitive in DuckDB and PostgreSQL, not in SQLite (ASCII).
[like_case_sensitive] duckdb postgresql sqlite
SELECT id FROM t WHERE s LIKE 'm%' OR s LIKE '%C%' OR s LIKE 'o''b%'

[like_escape_case] duckdb postgresql sqlite
SELECT id FROM t WHERE s LIKE '%\_L%' ESCAPE '\' OR s LIKE '_a%'

# GLOB tells case apart; LIKE with % and _ where the target has no GLOB.
[glob_patterns] sqlite duckdb
SELECT id FROM t WHERE s GLOB '*a*' OR s GLOB 'M?xed*' OR s GLOB '%[_]*' OR NOT s GLOB '*[*]*'

[ilike_ascii] duckdb postgresql
SELECT id FROM t WHERE s ILIKE 'm%' OR s ILIKE '%o''b%'

[not_like_case] duckdb postgresql sqlite
SELECT id FROM t WHERE s NOT LIKE '%a%'

# GROUP_CONCAT, STRING_AGG and LISTAGG: separators and order.
[group_concat_sqlite] sqlite
SELECT grp, GROUP_CONCAT(s, '; ') AS g FROM (SELECT grp, s FROM t WHERE grp = 'a' AND id < 3) AS q GROUP BY grp

[group_concat_default_sep] sqlite
SELECT COUNT(*) AS n, LENGTH(GROUP_CONCAT(id)) AS l FROM t

[group_concat_mysql] mysql
SELECT grp, GROUP_CONCAT(id ORDER BY id DESC SEPARATOR '-') AS g FROM t GROUP BY grp
== duckdb
SELECT grp, STRING_AGG(CAST(id AS VARCHAR), '-' ORDER BY id DESC) AS g FROM t GROUP BY grp

[group_concat_mysql_default] mysql
SELECT grp, GROUP_CONCAT(id ORDER BY id) AS g FROM t GROUP BY grp
== duckdb
SELECT grp, STRING_AGG(CAST(id AS VARCHAR), ',' ORDER BY id) AS g FROM t GROUP BY grp

[listagg_snowflake] snowflake
SELECT grp, LISTAGG(s, ', ') WITHIN GROUP (ORDER BY id) AS g FROM t GROUP BY grp
== duckdb
SELECT grp, STRING_AGG(s, ', ' ORDER BY id) AS g FROM t GROUP BY grp

[string_agg_distinct] duckdb postgresql
SELECT STRING_AGG(DISTINCT grp, ',' ORDER BY grp) AS g FROM t

[array_agg_ordered] duckdb postgresql
SELECT grp, ARRAY_AGG(id ORDER BY id DESC) AS a FROM t GROUP BY grp

[array_agg_nulls] duckdb postgresql
SELECT grp, ARRAY_AGG(x ORDER BY id) AS a FROM t GROUP BY grp

# Percentiles: continuous interpolates, discrete picks a value.
[percentile_cont] duckdb postgresql
SELECT grp, PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) AS m, PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY x) AS d FROM t GROUP BY grp

[median_duckdb] duckdb
SELECT grp, MEDIAN(x) AS m FROM t GROUP BY grp

[quantile_duckdb] duckdb
SELECT QUANTILE_CONT(x, 0.25) AS q, QUANTILE_DISC(x, 0.25) AS d FROM t

# A boolean as a number, and numbers as booleans.
[bool_to_int] duckdb postgresql
SELECT id, CAST(flag AS INTEGER) AS f FROM t

[bool_sum] duckdb postgresql sqlite
SELECT SUM(CASE WHEN flag THEN 1 ELSE 0 END) AS n, COUNT(flag) AS c FROM t

[bool_aggregates] duckdb postgresql
SELECT grp, BOOL_AND(flag) AS a, BOOL_OR(flag) AS o FROM t GROUP BY grp

# COALESCE, NVL, IFNULL, NULLIF.
[ifnull_sqlite] sqlite
SELECT id, IFNULL(x, -1) AS a, IFNULL(s, 'none') AS b FROM t

[nvl_snowflake] snowflake
SELECT id, NVL(x, -1) AS a, NVL2(x, 1, 0) AS b, ZEROIFNULL(x) AS z FROM t
== duckdb
SELECT id, COALESCE(x, -1) AS a, CASE WHEN x IS NOT NULL THEN 1 ELSE 0 END AS b, COALESCE(x, 0) AS z FROM t

[ifnull_duckdb] duckdb
SELECT id, IFNULL(x, y) AS a FROM t

# The position of a text in another, from 1; 0 when absent.
[instr_sqlite] sqlite
SELECT id, INSTR(s, 'a') AS p FROM t

[strpos_position] duckdb postgresql
SELECT id, STRPOS(s, 'a') AS p, POSITION('e' IN s) AS q FROM t

[locate_mysql] mysql
SELECT id, LOCATE('a', s) AS p, LOCATE('a', s, 3) AS q FROM t
== duckdb
SELECT id, STRPOS(s, 'a') AS p, CASE WHEN STRPOS(SUBSTRING(s, 3), 'a') = 0 THEN 0 ELSE STRPOS(SUBSTRING(s, 3), 'a') + 2 END AS q FROM t

[charindex_tsql] tsql
SELECT id, CHARINDEX('a', s) AS p FROM t
== duckdb
SELECT id, STRPOS(s, 'a') AS p FROM t

# Date differences: boundaries crossed, or whole units elapsed.
[date_diff_duckdb] duckdb
SELECT id, DATE_DIFF('month', DATE '2023-11-15', d) AS m, DATE_DIFF('year', DATE '2023-06-30', d) AS y, DATE_DIFF('day', DATE '2024-01-01', d) AS dd FROM t

[datediff_snowflake] snowflake
SELECT id, DATEDIFF(month, '2023-11-15'::DATE, d) AS m, DATEDIFF(day, '2024-01-01'::DATE, d) AS dd FROM t
== duckdb
SELECT id, DATE_DIFF('month', DATE '2023-11-15', d) AS m, DATE_DIFF('day', DATE '2024-01-01', d) AS dd FROM t

[datediff_tsql] tsql
SELECT id, DATEDIFF(month, '2023-11-15', d) AS m, DATEDIFF(year, '2023-06-30', d) AS y FROM t
== duckdb
SELECT id, DATE_DIFF('month', DATE '2023-11-15', d) AS m, DATE_DIFF('year', DATE '2023-06-30', d) AS y FROM t

[timestampdiff_mysql] mysql
SELECT id, TIMESTAMPDIFF(MONTH, '2023-11-15', d) AS m, DATEDIFF(d, '2024-01-01') AS dd FROM t
== duckdb
SELECT id, DATE_SUB('month', DATE '2023-11-15', d) AS m, DATE_DIFF('day', DATE '2024-01-01', d) AS dd FROM t

[age_postgres] postgresql
SELECT id, EXTRACT(YEAR FROM AGE(d, DATE '2020-02-29')) AS y FROM t

# Date arithmetic.
[date_plus_days] duckdb postgresql
SELECT id, d + 3 AS a, d - 40 AS b FROM t

[date_add_months] duckdb postgresql
SELECT id, d + INTERVAL '1 month' AS a, d - INTERVAL '2' MONTH AS b FROM t

# A date stepped by days or months stays a date in Snowflake and MySQL.
[dateadd_snowflake] snowflake
SELECT id, DATEADD(month, 1, d) AS a, DATEADD(day, -3, d) AS b FROM t
== duckdb
SELECT id, CAST(d + INTERVAL 1 MONTH AS DATE) AS a, CAST(d - INTERVAL 3 DAY AS DATE) AS b FROM t

[date_add_mysql] mysql
SELECT id, DATE_ADD(d, INTERVAL 1 MONTH) AS a, DATE_SUB(d, INTERVAL 3 DAY) AS b FROM t
== duckdb
SELECT id, CAST(d + INTERVAL 1 MONTH AS DATE) AS a, CAST(d - INTERVAL 3 DAY AS DATE) AS b FROM t

[date_sqlite_modifiers] sqlite
SELECT id, DATE(d, '+1 month') AS a, DATE(d, '-3 days') AS b FROM t

[timestamp_parts] duckdb postgresql
SELECT id, EXTRACT(HOUR FROM ts) AS h, EXTRACT(EPOCH FROM ts) AS e, EXTRACT(DOY FROM d) AS y, EXTRACT(WEEK FROM d) AS w FROM t

[date_trunc_parts] duckdb postgresql
SELECT id, DATE_TRUNC('quarter', d) AS q, DATE_TRUNC('hour', ts) AS h, DATE_TRUNC('year', ts) AS y FROM t

[last_day_duckdb] duckdb
SELECT id, LAST_DAY(d) AS l FROM t

[make_date] duckdb postgresql
SELECT id, MAKE_DATE(2024, x, 1) AS m FROM t WHERE x BETWEEN 1 AND 12

# Casts.
[try_cast_text] duckdb
SELECT id, TRY_CAST(grp AS INTEGER) AS a, TRY_CAST('12' AS INTEGER) AS b FROM t

[cast_text_to_date] duckdb postgresql
SELECT id, CAST('2024-02-29' AS DATE) + 1 AS a FROM t WHERE id = 1

# SQLite keeps the decimal column as REAL: 12.5, not 12.50.
[cast_number_text] duckdb postgresql !sqlite
SELECT id, CAST(amount AS VARCHAR) AS a, CAST(x AS VARCHAR) AS b FROM t

[cast_double_int] duckdb postgresql sqlite
SELECT id, CAST(ratio AS INTEGER) AS r FROM t

# Rounding.
[round_half] duckdb postgresql sqlite
SELECT ROUND(2.5) AS a, ROUND(-2.5) AS b, ROUND(0.125, 2) AS c, ROUND(amount, 1) AS d FROM t WHERE id = 1

[trunc_ceil_floor] duckdb postgresql
SELECT id, TRUNC(ratio) AS t, CEIL(ratio) AS c, FLOOR(ratio) AS f FROM t

[round_negative_digits] duckdb postgresql
SELECT id, ROUND(amount, -1) AS r FROM t

# Other string writers.
[trim_chars] duckdb postgresql sqlite
SELECT id, TRIM(s, 'p') AS a, LTRIM(s, 'pO') AS b, RTRIM(s, 'ne') AS c FROM t

[repeat_pad] duckdb postgresql
SELECT id, REPEAT(grp, 2) AS r, LPAD(grp, 3, '*') AS l, RPAD(grp, 3, '*') AS p FROM t

[split_part] duckdb postgresql
SELECT id, SPLIT_PART(s, ',', 2) AS p FROM t

[initcap_postgres] postgresql
SELECT id, INITCAP(s) AS i FROM t

[replace_translate] duckdb postgresql sqlite
SELECT id, REPLACE(s, 'a', '') AS r FROM t

[concat_ws_null] duckdb postgresql
SELECT id, CONCAT_WS('-', grp, s, x) AS c FROM t

[starts_ends_with] duckdb postgresql
SELECT id, STARTS_WITH(s, 'p') AS a FROM t

[left_right_negative] duckdb postgresql
SELECT id, LEFT(s, -2) AS l, RIGHT(s, -2) AS r FROM t

# Aggregates with FILTER and DISTINCT, variance.
[stddev_variance] duckdb postgresql
SELECT grp, STDDEV(x) AS s, VARIANCE(x) AS v, STDDEV_POP(x) AS p FROM t GROUP BY grp

[count_if_duckdb] duckdb
SELECT COUNT_IF(x > 2) AS c FROM t

[any_value_min_by] duckdb
SELECT grp, ARG_MIN(id, x) AS a, ARG_MAX(id, x) AS b FROM t GROUP BY grp

# Numbers.
[power_sqrt] duckdb postgresql
SELECT id, POWER(x, 2) AS p, SQRT(ABS(x)) AS r, EXP(0) AS e, LN(10) AS l FROM t

[integer_overflow_sum] duckdb postgresql
SELECT SUM(x) AS s, AVG(x) AS a, SUM(amount) AS d FROM t

[avg_of_ints] duckdb postgresql sqlite
SELECT grp, AVG(x) AS a FROM t GROUP BY grp

[sign_mod_functions] duckdb postgresql
SELECT id, SIGN(x) AS s, MOD(x, 3) AS m FROM t

# More per-target writers: formatting, arrays, JSON, window options.
[to_char_postgres] postgresql
SELECT id, TO_CHAR(d, 'YYYY-MM-DD') AS a, TO_CHAR(ts, 'HH24:MI') AS b FROM t

[strftime_formats] duckdb
SELECT id, STRFTIME(d, '%Y/%m/%d') AS a, STRFTIME(ts, '%H:%M:%S') AS b, STRFTIME(d, '%j') AS c FROM t

[date_format_mysql] mysql
SELECT id, DATE_FORMAT(d, '%Y-%m-%d') AS a, DATE_FORMAT(ts, '%H:%i') AS b FROM t
== duckdb
SELECT id, STRFTIME(d, '%Y-%m-%d') AS a, STRFTIME(ts, '%H:%M') AS b FROM t

[epoch_seconds] duckdb postgresql
SELECT id, EXTRACT(EPOCH FROM ts) AS e FROM t

[first_value_ignore_nulls] duckdb
SELECT id, FIRST_VALUE(x IGNORE NULLS) OVER (PARTITION BY grp ORDER BY id ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS f FROM t

[last_value_frame] duckdb postgresql sqlite
SELECT id, LAST_VALUE(x) OVER (PARTITION BY grp ORDER BY id) AS l FROM t

[nth_value_window] duckdb postgresql sqlite
SELECT id, NTH_VALUE(x, 2) OVER (PARTITION BY grp ORDER BY id ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS n FROM t

[percent_rank_cume] duckdb postgresql sqlite
SELECT id, PERCENT_RANK() OVER (ORDER BY id) AS p, CUME_DIST() OVER (ORDER BY x, id) AS c FROM t

[unnest_array] duckdb
SELECT id, UNNEST([x, y]) AS v FROM t WHERE id < 4

[array_length_contains] duckdb
SELECT id, ARRAY_LENGTH([x, y, id]) AS n FROM t

[generate_series] duckdb postgresql
SELECT * FROM GENERATE_SERIES(1, 5) AS g(v)

# JSON text of a document is each engine's own spelling ([1,2] or [1, 2]):
# a scalar is compared.
[json_extract_text] duckdb postgresql
SELECT id, CAST('{"a": {"b": 7}, "c": [1, 2]}' AS JSON) -> 'a' ->> 'b' AS c FROM t WHERE id = 1

[md5_hash] duckdb postgresql
SELECT id, MD5(s) AS h FROM t

[ascii_chr] duckdb postgresql
SELECT id, ASCII(grp) AS a, CHR(65 + id) AS c FROM t

[between_symmetric] postgresql
SELECT id FROM t WHERE x BETWEEN SYMMETRIC 5 AND 1

[cast_text_bool] duckdb postgresql
SELECT id, CAST(CASE WHEN flag THEN 'true' ELSE 'false' END AS BOOLEAN) AS b FROM t

[nullif_division] duckdb postgresql sqlite
SELECT id, 100 / NULLIF(y, 2) AS q FROM t

[count_distinct_multi] duckdb postgresql sqlite
SELECT COUNT(DISTINCT grp) AS g, COUNT(DISTINCT x) AS x FROM t

[greatest_strings] duckdb postgresql
SELECT id, GREATEST(grp, s) AS g, LEAST(grp, s) AS l FROM t

[interval_arith] duckdb postgresql
SELECT id, ts + INTERVAL '90 minutes' AS a, ts - INTERVAL '1 day' AS b FROM t

[timestamp_diff_age] duckdb postgresql
SELECT id, ts - TIMESTAMP '2024-01-01 00:00:00' AS i FROM t

[cast_int_text_concat] duckdb postgresql sqlite
SELECT id, 'n=' || CAST(x AS VARCHAR) AS s FROM t

[coalesce_types] duckdb postgresql sqlite
SELECT id, COALESCE(amount, 0) AS a, COALESCE(s, grp, '?') AS b FROM t
