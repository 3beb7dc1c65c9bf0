# Ordering where NULLs meet it (ORDER BY, windows, ordered aggregates,
# DISTINCT ON, QUALIFY, ROLLUP), and operators whose results differ by
# engine: integer division, subscripts, precedence.

# ORDER BY without NULLS FIRST/LAST: each engine's own placement.
[order_two_nullable_keys] duckdb sqlite postgresql ordered
SELECT id, grp, y FROM t ORDER BY grp DESC, y, id

[order_by_position_desc] duckdb sqlite postgresql ordered
SELECT id, x FROM t ORDER BY 2 DESC, 1

[order_by_expression] duckdb sqlite postgresql ordered
SELECT id, x + y AS s FROM t ORDER BY x + y, id

[order_text_desc] duckdb sqlite postgresql ordered
SELECT id, grp FROM t ORDER BY grp DESC, id DESC

[order_limit_nullable] duckdb sqlite postgresql ordered
SELECT id, y FROM t ORDER BY y DESC, id LIMIT 4

[distinct_order_nullable] duckdb sqlite postgresql ordered
SELECT DISTINCT grp FROM t ORDER BY grp

[order_mysql_ascending] mysql ordered
SELECT id, y FROM t ORDER BY y, id
== duckdb
SELECT id, y FROM t ORDER BY y NULLS FIRST, id

[order_snowflake_descending] snowflake ordered
SELECT id, x FROM t ORDER BY x DESC, id
== duckdb
SELECT id, x FROM t ORDER BY x DESC NULLS FIRST, id

[order_spark_ascending] spark ordered
SELECT id, x FROM t ORDER BY x, id
== duckdb
SELECT id, x FROM t ORDER BY x NULLS FIRST, id

# Window functions whose rows follow an ORDER BY over NULLs.
[window_dense_rank_desc] duckdb sqlite postgresql
SELECT id, DENSE_RANK() OVER (PARTITION BY grp ORDER BY y DESC) AS r FROM t

[window_lag_nullable_order] duckdb sqlite postgresql
SELECT id, LAG(id) OVER (ORDER BY x, id) AS prev FROM t

[window_first_value_desc] duckdb sqlite postgresql
SELECT id, FIRST_VALUE(id) OVER (PARTITION BY grp ORDER BY x DESC ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS top FROM t

[window_running_sum_nullable] duckdb sqlite postgresql
SELECT id, SUM(amount) OVER (ORDER BY y, id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS run FROM t

[window_ntile] duckdb sqlite postgresql
SELECT id, NTILE(3) OVER (ORDER BY x DESC, id) AS bucket FROM t

[window_range_frame] duckdb sqlite postgresql
SELECT id, COUNT(*) OVER (ORDER BY x RANGE BETWEEN 2 PRECEDING AND CURRENT ROW) AS near FROM t

[window_named] duckdb sqlite postgresql
SELECT id, ROW_NUMBER() OVER w AS rn, SUM(x) OVER w AS sx FROM t WINDOW w AS (ORDER BY y DESC, id)

[string_agg_desc] duckdb postgresql
SELECT grp, STRING_AGG(s, '|' ORDER BY x DESC, id) AS ss FROM t GROUP BY grp

[qualify_desc_default] duckdb
SELECT id, grp, x FROM t QUALIFY ROW_NUMBER() OVER (PARTITION BY grp ORDER BY x DESC, id) = 1

[distinct_on_desc_default] duckdb postgresql
SELECT DISTINCT ON (grp) grp, id, y FROM t ORDER BY grp, y DESC, id

[rollup_ordered] duckdb postgresql ordered
SELECT grp, COUNT(*) AS n FROM t GROUP BY ROLLUP (grp) ORDER BY grp, n

[cube_counts] duckdb postgresql
SELECT grp, flag, COUNT(*) FROM t GROUP BY CUBE (grp, flag)

# Integer division: the quotient of two integers, in every engine's words.
[divide_arithmetic_ints] duckdb sqlite postgresql
SELECT id, (x + y) / 3 AS q, 10 / (y + 1) AS r, x * 2 / y AS s FROM t WHERE y NOT IN (0, -1)

[divide_sum_by_count] duckdb sqlite postgresql
SELECT grp, SUM(x) / COUNT(*) AS q FROM t GROUP BY grp

[divide_by_decimal_literal] duckdb sqlite postgresql
SELECT id, x / 2.0 AS q FROM t

[divide_nested_ints] duckdb sqlite postgresql
SELECT 17 / 5 / 2 AS a, 17 / (5 / 2) AS b, -17 / 5 AS c

[integer_divide_negative] duckdb
SELECT id, x // 2 AS q, -x // 3 AS r FROM t

[div_function_postgres] postgresql
SELECT id, DIV(x, 2) AS q FROM t

[mysql_div_operator] mysql
SELECT id, x DIV 2 AS q FROM t
== duckdb
SELECT id, x // 2 AS q FROM t

[modulo_negative] duckdb sqlite postgresql
SELECT id, x % 3 AS m, -x % 4 AS n FROM t WHERE x IS NOT NULL

# Precedence and the other operators.
[precedence_and_or_not] duckdb sqlite postgresql
SELECT id FROM t WHERE NOT x > 2 OR y = 2 AND grp = 'a'

[unary_minus_power] duckdb postgresql
SELECT id, -x ^ 2 AS p, 2 ^ 3 ^ 2 AS q FROM t

[bitwise_and_or] duckdb sqlite postgresql
SELECT id, x & 3 AS a, x | 4 AS o, x << 1 AS s FROM t WHERE x >= 0

[is_distinct_from] duckdb sqlite postgresql
SELECT id FROM t WHERE x IS DISTINCT FROM y

[in_list_with_null] duckdb sqlite postgresql
SELECT id FROM t WHERE x NOT IN (1, 2, NULL) OR x IN (7, NULL)

[case_when_nulls] duckdb sqlite postgresql
SELECT id, CASE WHEN x > y THEN 'gt' WHEN x = y THEN 'eq' WHEN x < y THEN 'lt' ELSE 'null' END AS cmp FROM t

# Subscripts of arrays: 1 is the first element from 1-based engines, 0 from
# 0-based ones.
[array_subscript_expression] duckdb
SELECT id, [x, y, id][id % 3 + 1] AS pick FROM t

[array_subscript_spark] spark
SELECT id, ARRAY(x, y, id)[1] AS second FROM t
== duckdb
SELECT id, [x, y, id][2] AS second FROM t

[array_subscript_snowflake_expression] snowflake
SELECT id, ARRAY_CONSTRUCT(x, y, id)[id % 3] AS pick FROM t
== duckdb
SELECT id, [x, y, id][id % 3 + 1] AS pick FROM t
