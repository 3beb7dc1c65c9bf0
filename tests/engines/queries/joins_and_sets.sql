# Joins and set operations as each engine groups and reads them: semi and
# anti joins, outer joins after commas, NATURAL and USING, LATERAL, and
# set operations with their precedence, ALL and row limits.

# Semi and anti joins next to other joins and conditions: NULL keys never
# match, duplicates on the right keep one left row.
[semi_join_where] duckdb
SELECT t.id, t.grp FROM t SEMI JOIN u ON u.t_id = t.id AND u.qty > 0 WHERE t.x IS NOT NULL OR t.y > 2

[anti_join_then_left_join] duckdb
SELECT t.id, a.v FROM t ANTI JOIN u ON u.t_id = t.id LEFT JOIN a ON a.k = t.y

[semi_join_grouped] duckdb
SELECT t.grp, COUNT(*) AS n FROM t SEMI JOIN u ON u.t_id = t.id GROUP BY t.grp

[semi_join_duplicate_keys] duckdb
SELECT c.v FROM c SEMI JOIN b ON b.k = c.k

[clickhouse_left_semi] clickhouse
SELECT t.id FROM t LEFT SEMI JOIN u ON u.t_id = t.id
== duckdb
SELECT t.id FROM t SEMI JOIN u ON u.t_id = t.id

[spark_left_anti] spark
SELECT t.id FROM t LEFT ANTI JOIN u ON u.t_id = t.id
== duckdb
SELECT t.id FROM t ANTI JOIN u ON u.t_id = t.id

# Outer joins: RIGHT and FULL keep unmatched rows of their side; USING
# merges the keys; NATURAL joins on every shared name.
[join_right] duckdb sqlite postgresql
SELECT a.v, b.v FROM a RIGHT JOIN b ON a.k = b.k

[join_full_coalesce_using] duckdb sqlite postgresql
SELECT k, a.v AS av, b.v AS bv FROM a FULL JOIN b USING (k)

[join_natural] duckdb sqlite postgresql
SELECT * FROM a NATURAL JOIN c

[join_left_chain] duckdb sqlite postgresql
SELECT t.id, u.k, a.v FROM t LEFT JOIN u ON u.t_id = t.id LEFT JOIN a ON a.k = u.qty

[join_on_expression] duckdb sqlite postgresql
SELECT a.v, c.v FROM a JOIN c ON c.k BETWEEN a.k AND a.k + 1

[join_cross] duckdb sqlite postgresql
SELECT a.k, b.k FROM a CROSS JOIN b WHERE a.k < b.k

[join_subqueries] duckdb sqlite postgresql
SELECT s.grp, s.n, m.q FROM (SELECT grp, COUNT(*) AS n FROM t GROUP BY grp) AS s JOIN (SELECT t.grp, MAX(u.qty) AS q FROM t JOIN u ON u.t_id = t.id GROUP BY t.grp) AS m ON m.grp = s.grp

# A comma before an outer join: the standard's comma binds looser than
# JOIN, SQLite's is one more join from the left.
[comma_then_right_join] duckdb postgresql sqlite
SELECT a.k, b.k, c.k FROM a, b RIGHT JOIN c ON b.k = c.k

[join_comma_join] duckdb postgresql sqlite
SELECT a.k, b.k, c.v FROM a JOIN b ON a.k = b.k, c FULL JOIN b AS b2 ON c.k = b2.k

[comma_then_natural_join] duckdb postgresql sqlite
SELECT * FROM b, a NATURAL JOIN c

# LATERAL: a correlated derived table, its row limit per outer row.
[lateral_top_one] duckdb postgresql
SELECT t.id, l.k FROM t, LATERAL (SELECT u.k FROM u WHERE u.t_id = t.id ORDER BY u.id DESC LIMIT 1) AS l

[lateral_left_join] duckdb postgresql
SELECT t.id, l.n FROM t LEFT JOIN LATERAL (SELECT COUNT(*) AS n FROM u WHERE u.t_id = t.id) AS l ON TRUE

# Correlated subqueries in the projection, WHERE and HAVING.
[correlated_count] duckdb sqlite postgresql
SELECT id, (SELECT COUNT(*) FROM u WHERE u.t_id = t.id AND u.qty IS NOT NULL) AS n FROM t

[correlated_having] duckdb sqlite postgresql
SELECT grp, SUM(x) AS sx FROM t AS o GROUP BY grp HAVING SUM(x) > (SELECT AVG(x) FROM t WHERE t.grp = o.grp)

[correlated_in] duckdb sqlite postgresql
SELECT id FROM t WHERE x IN (SELECT qty FROM u WHERE u.t_id <> t.id)

[not_exists_with_null] duckdb sqlite postgresql
SELECT a.k FROM a WHERE NOT EXISTS (SELECT 1 FROM b WHERE b.k = a.k)

# Set operations: precedence, ALL, row limits, parentheses, and a FROM
# derived table that is no operand.
[set_ops_from_unnamed_subquery] sqlite
SELECT 1 AS x UNION SELECT * FROM (SELECT 2) EXCEPT SELECT 1

[union_except_left_to_right] duckdb sqlite postgresql
SELECT k FROM a UNION SELECT k FROM b EXCEPT SELECT k FROM c

[union_parenthesised_right] duckdb postgresql
SELECT k FROM a UNION (SELECT k FROM b EXCEPT SELECT k FROM c)

[union_all_counts] duckdb sqlite postgresql
SELECT k, COUNT(*) AS n FROM (SELECT k FROM a UNION ALL SELECT k FROM b UNION ALL SELECT k FROM c) AS s GROUP BY k

[except_all] duckdb postgresql
SELECT k FROM c EXCEPT ALL SELECT k FROM b

[intersect_all] duckdb postgresql
SELECT k FROM c INTERSECT ALL SELECT k FROM c WHERE v <> 'c3'

[union_order_limit] duckdb sqlite postgresql ordered
SELECT k FROM a UNION SELECT k FROM c ORDER BY 1 DESC NULLS LAST LIMIT 3

[union_in_subquery_limited] duckdb postgresql ordered
SELECT k FROM (SELECT k FROM a UNION SELECT k FROM b ORDER BY k NULLS FIRST LIMIT 2) AS s ORDER BY k NULLS FIRST

[set_op_with_cte] duckdb sqlite postgresql
WITH ks AS (SELECT k FROM a INTERSECT SELECT k FROM b) SELECT k FROM ks UNION SELECT k FROM c
