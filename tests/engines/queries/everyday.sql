# Everyday analytics over tests/engines/dataset.py: the forms a model is made
# of. One query per block; the words after the name are the dialects the
# query is valid in as written (see tests/engines/meaning.py).

[select_filter] duckdb sqlite postgresql
SELECT id, grp, x FROM t WHERE x > 2 AND grp <> 'b'

[null_tests] duckdb sqlite postgresql
SELECT id FROM t WHERE x IS NULL OR s IS NOT NULL AND y IS NULL

[in_list_between] duckdb sqlite postgresql
SELECT id FROM t WHERE grp IN ('a', 'c') AND x BETWEEN 0 AND 9

[not_in_with_null] duckdb sqlite postgresql
SELECT id FROM t WHERE x NOT IN (SELECT qty FROM u WHERE qty IS NOT NULL)

[like_patterns] duckdb sqlite postgresql
SELECT id FROM t WHERE s LIKE '%a%' OR s LIKE '\_%' ESCAPE '\'

[group_having] duckdb sqlite postgresql
SELECT grp, COUNT(*) AS n, SUM(x) AS sx, MIN(d) AS first_d FROM t GROUP BY grp HAVING COUNT(*) > 1

[count_variants] duckdb sqlite postgresql
SELECT COUNT(*), COUNT(x), COUNT(DISTINCT grp), COUNT(DISTINCT x) FROM t

[avg_decimal] duckdb postgresql
SELECT grp, ROUND(AVG(amount), 2) AS avg_amount, SUM(amount) AS total FROM t GROUP BY grp

[case_searched] duckdb sqlite postgresql
SELECT id, CASE WHEN x > 5 THEN 'big' WHEN x > 0 THEN 'small' WHEN x IS NULL THEN 'none' ELSE 'neg' END AS size FROM t

[case_simple] duckdb sqlite postgresql
SELECT id, CASE grp WHEN 'a' THEN 1 WHEN 'b' THEN 2 ELSE 0 END AS g FROM t

[coalesce_nullif] duckdb sqlite postgresql
SELECT id, COALESCE(x, y, -1) AS c, NULLIF(x, 10) AS n FROM t

[string_functions] duckdb sqlite postgresql
SELECT id, UPPER(s), LOWER(s), TRIM(s), REPLACE(s, 'a', 'o') FROM t WHERE id NOT IN (3, 9)

# SQLite maps the case of ASCII letters only.
[case_mapping_unicode] duckdb postgresql !sqlite
SELECT id, UPPER(s), LOWER(s) FROM t

[string_concat_op] duckdb sqlite postgresql
SELECT id, grp || '-' || s AS label FROM t

[substring_positive] duckdb sqlite postgresql
SELECT id, SUBSTR(s, 2, 3) FROM t

[join_inner] duckdb sqlite postgresql
SELECT t.id, u.k, u.qty FROM t JOIN u ON u.t_id = t.id

[join_left] duckdb sqlite postgresql
SELECT t.id, u.k FROM t LEFT JOIN u ON u.t_id = t.id AND u.qty > 1

[join_using] duckdb sqlite postgresql
SELECT k, a.v, b.v FROM a JOIN b USING (k)

[join_full] duckdb sqlite postgresql
SELECT a.k AS ak, b.k AS bk FROM a FULL JOIN b ON a.k = b.k

[join_cross_comma] duckdb sqlite postgresql
SELECT a.v, c.v FROM a, c WHERE a.k = c.k

[self_join] duckdb sqlite postgresql
SELECT x1.id, x2.id FROM t AS x1 JOIN t AS x2 ON x1.grp = x2.grp AND x1.id < x2.id

[exists_correlated] duckdb sqlite postgresql
SELECT id FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.t_id = t.id AND u.qty > 1)

[not_exists_correlated] duckdb sqlite postgresql
SELECT id FROM t WHERE NOT EXISTS (SELECT 1 FROM u WHERE u.t_id = t.id)

[scalar_subquery] duckdb sqlite postgresql
SELECT id, (SELECT MAX(qty) FROM u WHERE u.t_id = t.id) AS max_qty FROM t

[derived_table] duckdb sqlite postgresql
SELECT g, n FROM (SELECT grp AS g, COUNT(*) AS n FROM t GROUP BY grp) AS s WHERE n > 1

[cte_chain] duckdb sqlite postgresql
WITH a1 AS (SELECT grp, SUM(x) AS sx FROM t GROUP BY grp), a2 AS (SELECT grp, sx * 2 AS dbl FROM a1) SELECT grp, dbl FROM a2

[cte_recursive] duckdb sqlite postgresql ordered
WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r ORDER BY n

[union_all_distinct] duckdb sqlite postgresql
SELECT grp FROM t UNION SELECT k FROM u UNION ALL SELECT 'z'

[intersect_except] duckdb sqlite postgresql
SELECT k FROM a INTERSECT SELECT k FROM b EXCEPT SELECT k FROM c

[order_limit_offset] duckdb sqlite postgresql ordered
SELECT id, x FROM t ORDER BY x DESC NULLS LAST, id LIMIT 5 OFFSET 1

[window_row_number] duckdb sqlite postgresql
SELECT id, ROW_NUMBER() OVER (PARTITION BY grp ORDER BY id) AS rn FROM t

[window_rank_nulls] duckdb sqlite postgresql
SELECT id, RANK() OVER (ORDER BY x NULLS FIRST, id) AS r FROM t

[window_running_sum] duckdb sqlite postgresql
SELECT id, SUM(x) OVER (PARTITION BY grp ORDER BY id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS run FROM t

[window_lag_lead] duckdb sqlite postgresql
SELECT id, LAG(x) OVER (ORDER BY id) AS prev, LEAD(x, 2, 0) OVER (ORDER BY id) AS next2 FROM t

[window_first_value] duckdb sqlite postgresql
SELECT id, FIRST_VALUE(s) OVER (PARTITION BY grp ORDER BY id) AS first_s FROM t

[qualify_top_per_group] duckdb
SELECT id, grp FROM t QUALIFY ROW_NUMBER() OVER (PARTITION BY grp ORDER BY x DESC NULLS LAST, id) = 1

[distinct_on] duckdb postgresql
SELECT DISTINCT ON (grp) grp, id FROM t ORDER BY grp, id DESC

[rollup] duckdb postgresql
SELECT grp, flag, COUNT(*) FROM t GROUP BY ROLLUP (grp, flag)

[grouping_sets] duckdb postgresql
SELECT grp, y, SUM(x) FROM t GROUP BY GROUPING SETS ((grp), (y), ())

[filter_clause] duckdb sqlite postgresql
SELECT grp, COUNT(*) FILTER (WHERE x > 2) AS big FROM t GROUP BY grp

[cast_text_int] duckdb sqlite postgresql
SELECT id, CAST(id AS VARCHAR) || 'x', CAST('42' AS INTEGER) + id FROM t

[date_literal_compare] duckdb postgresql
SELECT id FROM t WHERE d >= DATE '2024-01-01' AND d < DATE '2024-03-01'

[extract_parts] duckdb postgresql
SELECT id, EXTRACT(YEAR FROM d), EXTRACT(MONTH FROM d), EXTRACT(DAY FROM d) FROM t

[date_trunc_month] duckdb postgresql
SELECT id, DATE_TRUNC('month', ts) FROM t

[date_add_interval] duckdb postgresql
SELECT id, d + INTERVAL '1' DAY FROM t

[lateral_subquery] duckdb postgresql
SELECT t.id, l.m FROM t, LATERAL (SELECT MAX(qty) AS m FROM u WHERE u.t_id = t.id) AS l

[values_rows] duckdb postgresql
SELECT * FROM (VALUES (1, 'one'), (2, 'two')) AS v(n, w)

[in_subquery] duckdb sqlite postgresql
SELECT id FROM t WHERE id IN (SELECT t_id FROM u WHERE k = 'p')

[abs_round_mod] duckdb sqlite postgresql
SELECT id, ABS(x), ROUND(amount, 1), x % 3 FROM t

[string_agg_ordered] duckdb postgresql
SELECT grp, STRING_AGG(s, ',' ORDER BY id) FROM t GROUP BY grp

[bool_column] duckdb postgresql
SELECT id FROM t WHERE flag AND NOT (x < 0)

[having_without_group] duckdb sqlite postgresql
SELECT COUNT(*) FROM t HAVING COUNT(*) > 3

[order_by_alias_desc] duckdb sqlite postgresql ordered
SELECT id, x * 2 AS dbl FROM t ORDER BY dbl DESC NULLS FIRST, id

[json_extract] duckdb postgresql
SELECT id, CAST('{"a": {"b": 3}}' AS JSON) -> 'a' ->> 'b' FROM t WHERE id < 3

[concat_function_null] duckdb postgresql
SELECT id, CONCAT(grp, '-', s, x) AS c FROM t

[concat_mysql] mysql
SELECT id, CONCAT(grp, '-', s) AS c FROM t
== duckdb
SELECT id, grp || '-' || s AS c FROM t

[tsql_plus_text] tsql
SELECT id, CAST(id AS VARCHAR(10)) + 'x' + grp AS c FROM t
== duckdb
SELECT id, CAST(id AS VARCHAR) || 'x' || grp AS c FROM t

# VALUES with ORDER BY, LIMIT and OFFSET of its own: the rows as a query.
[values_order_limit_offset] duckdb postgresql ordered
VALUES (1, 'a'), (3, 'c'), (2, 'b') ORDER BY 1 DESC LIMIT 2 OFFSET 1
