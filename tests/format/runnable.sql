# Queries the formatter must lay out without changing their rows (the format
# of tests/engines/queries, read by tests/engines/meaning.py): each is
# formatted in every dialect named, run before and after in that engine.
# They gather what the layout rewrites around: colons the parser reads
# itself, operators that must not meet, brackets, CASE, VALUES, long lines.

[lambda_one_parameter] duckdb ordered
SELECT id, list_transform([x, y], lambda v: v + 1) AS l FROM t ORDER BY id

[lambda_two_parameters] duckdb ordered
SELECT id, list_reduce([x, y, 1], lambda a, b: a + b) AS s FROM t ORDER BY id

[slices] duckdb ordered
SELECT id, [1,2,3][2:3] AS a, [x, y, id][:2] AS b, [x, y, id][id % 3:] AS c, s[1:2] AS d FROM t ORDER BY id

[map_literal] duckdb ordered
SELECT id, MAP {1: 'a', 2: 'b'}[id] AS m, map_keys(MAP {grp: x}) AS k FROM t WHERE grp IS NOT NULL ORDER BY id

[struct_literal] duckdb ordered
SELECT id, {name: 'x', n: id}.n AS n, {'k': grp, v: y}.v AS v FROM t ORDER BY id

[struct_in_list] duckdb ordered
SELECT id, [{a: 1, b: x}, {a: 2, b: y}][1].b AS b FROM t ORDER BY id

[minus_minus] duckdb sqlite postgresql ordered
SELECT id, x - -1 AS a, x- -y AS b, - -x AS c, x - - - 1 AS d FROM t ORDER BY id

[operators_apart] duckdb sqlite postgresql ordered
SELECT id, x < -1 AS a, x > -y AS b, x <> -1 AS c, x * -1 AS d, x = -1 AS e FROM t WHERE x IS NOT NULL AND y IS NOT NULL ORDER BY id

[division_then_comment] duckdb sqlite postgresql ordered
SELECT id, x / /* half */ 2 AS h, x * /* twice */ 2 AS d FROM t ORDER BY id

[casts_and_typed_literals] duckdb postgresql ordered
SELECT id, x::DOUBLE PRECISION / 2 AS h, CAST(amount AS DECIMAL(12, 3)) AS a, d - DATE '2024-01-01' AS days FROM t ORDER BY id

[position_and_mod] duckdb postgresql ordered
SELECT id, POSITION('a' IN s) AS p, MOD(id, 3) AS m FROM t ORDER BY id

[case_nested_long] duckdb sqlite postgresql ordered
SELECT id, CASE WHEN x IS NULL THEN 'none' WHEN x > 5 THEN CASE WHEN y > 2 THEN 'big-high' ELSE 'big-low' END WHEN x BETWEEN 0 AND 5 THEN 'small' ELSE 'negative' END AS kind, CASE grp WHEN 'a' THEN 1 WHEN 'b' THEN 2 ELSE 3 END + 10 AS g FROM t ORDER BY id

[values_rows] duckdb sqlite postgresql ordered
SELECT v.k, v.w FROM (VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')) AS v(k, w) ORDER BY v.k

[ctes_and_union] duckdb sqlite postgresql ordered
WITH a1 AS (SELECT id, x FROM t WHERE x > 0), b1 AS (SELECT id, y FROM t WHERE y > 0) SELECT id, x AS n FROM a1 UNION ALL SELECT id, y FROM b1 ORDER BY id, n

[long_boolean_chain] duckdb sqlite postgresql ordered
SELECT id FROM t WHERE (x > 0 AND y > 0 OR x < 0 AND y < 0) AND (grp = 'a' OR grp = 'b' OR grp = 'c') AND id BETWEEN 1 AND 11 AND s NOT LIKE '%z%' ORDER BY id

[window_long] duckdb sqlite postgresql ordered
SELECT id, sum(x) OVER (PARTITION BY grp ORDER BY id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS running, row_number() OVER (PARTITION BY grp ORDER BY id DESC) AS rn FROM t ORDER BY id

[strings_with_quotes] duckdb sqlite postgresql ordered
SELECT id, 'it''s' || s AS a, '/* not a comment */' AS c, 'x' 'y' AS d FROM t ORDER BY id

[joins_mixed] duckdb sqlite postgresql
SELECT a.k, b.v, c.v FROM a LEFT JOIN b ON a.k = b.k LEFT JOIN c ON c.k = coalesce(b.k, a.k) WHERE a.v <> 'a2' OR b.v IS NULL

[quoted_names] duckdb sqlite postgresql ordered
SELECT id AS "select", x AS "a b", "x" + 1 AS "x+1" FROM t ORDER BY "select"
