-- Queries over the engine data set (tests/engines/dataset.py) whose lint
-- fixes are applied and run in DuckDB before and after. One query per block;
-- blocks are separated by a line holding only "--". A block's first comment
-- line says what it exercises.

-- comma joins become CROSS JOIN
SELECT t.id, u.k FROM t, u WHERE u.t_id = t.id
--
-- three relations, two commas
SELECT t.id, u.id AS line, a.v FROM t, u, a WHERE u.t_id = t.id AND a.k = t.x
--
-- a comma before a FULL JOIN: no rewrite may regroup the joins
SELECT a.k, b.v, c.v AS cv FROM a, b FULL JOIN c ON c.k = b.k
--
-- a comma before a RIGHT JOIN
SELECT a.k, b.v, c.v AS cv FROM a, b RIGHT JOIN c ON c.k = b.k
--
-- a comma before an inner join, with a CASE ... ELSE NULL
SELECT t.id, CASE WHEN u.qty > 2 THEN 'many' ELSE NULL END AS m FROM t, u JOIN a ON a.k = u.qty
--
-- a bare JOIN becomes INNER JOIN
SELECT a.v, b.v AS bv FROM a JOIN b ON a.k = b.k
--
-- JOIN with USING
SELECT k, a.v, b.v AS bv FROM a JOIN b USING (k)
--
-- an unreachable CTE is removed
WITH x AS (SELECT k FROM a), y AS (SELECT k FROM b) SELECT k FROM y
--
-- the last of several CTEs is unreachable
WITH y AS (SELECT k FROM b), x AS (SELECT k FROM a) SELECT k FROM y
--
-- DISTINCT over the grouped output
SELECT DISTINCT grp FROM t GROUP BY grp
--
-- DISTINCT over fewer outputs than grouping keys
SELECT DISTINCT x FROM t GROUP BY x, y
--
-- DISTINCT with an aggregate and a join
SELECT DISTINCT a.k FROM a JOIN b ON a.k = b.k GROUP BY a.k
--
-- a bare UNION
SELECT k FROM a UNION SELECT k FROM b
--
-- ELSE NULL
SELECT id, CASE WHEN x > 5 THEN 'big' ELSE NULL END AS size FROM t
--
-- DISTINCT written as a call
SELECT DISTINCT(grp) FROM t
--
-- DISTINCT over a row value
SELECT DISTINCT(x, y) FROM t
--
-- DISTINCT parentheses that group a set operation
SELECT 1 EXCEPT DISTINCT (SELECT 2 UNION SELECT 1)
--
-- COUNT(1)
SELECT grp, count(1) AS n FROM t GROUP BY grp
--
-- an alias nothing reads
SELECT id FROM t tt
--
-- two aliases nothing reads, next to a comma join
SELECT grp, qty FROM t x1, u x2 WHERE x = qty
--
-- an alias whose removal would make a name ambiguous
SELECT t.k FROM a t, t AS u
--
-- a derived table's alias
SELECT 1 AS one FROM (SELECT k FROM a) s
--
-- an inner alias whose removal would make an outer reference read the inner table
SELECT k, (SELECT count(*) FROM b AS x WHERE b.k > 2) AS m FROM b
--
-- CASE over an integer column: COALESCE would keep the integers
SELECT id, CASE WHEN x THEN TRUE ELSE FALSE END AS f FROM t
--
-- CASE over a comparison
SELECT id, CASE WHEN x > 2 THEN TRUE ELSE FALSE END AS f FROM t
--
-- CASE over a boolean column
SELECT id, CASE WHEN flag THEN TRUE ELSE FALSE END AS f FROM t
--
-- a stray semicolon
SELECT count(*) AS n FROM t;;
--
-- comparison with NULL (the fix changes the rows on purpose)
SELECT id FROM t WHERE x = NULL
--
-- an unread CTE output column
WITH base AS (SELECT id, grp, x FROM t), final AS (SELECT id, grp FROM base) SELECT id, grp FROM final
--
-- two unread CTE output columns
WITH base AS (SELECT id, grp, x, y FROM t), final AS (SELECT id FROM base) SELECT id FROM final
--
-- a join without condition
SELECT a.k, b.k AS bk FROM a JOIN b
--
-- DISTINCT(x) inside an expression
SELECT DISTINCT(x) + 1 AS y FROM t
--
-- DISTINCT(x + 1) * 2: without the parentheses the product binds first
SELECT DISTINCT(x + 1) * 2 AS y FROM t
--
-- ELSE NULL followed by a cast
SELECT id, CASE WHEN x > 5 THEN 1 ELSE NULL::INTEGER END AS big FROM t
--
-- an alias whose removal would give two relations one name
SELECT b.k FROM a AS b, b AS c WHERE b.k > 1
--
-- an unread alias next to USING
SELECT k, a.v FROM a JOIN b x USING (k)
--
-- JOIN LATERAL becomes INNER JOIN LATERAL
SELECT a.k, l.n FROM a JOIN LATERAL (SELECT count(*) AS n FROM b WHERE b.k = a.k) AS l ON TRUE
--
-- CASE over a conjunction and over IN
SELECT id, CASE WHEN x > 1 AND y < 3 THEN TRUE ELSE FALSE END AS f, CASE WHEN grp IN ('a', 'b') THEN TRUE ELSE FALSE END AS g FROM t
--
-- a comma before LATERAL is no cartesian join
SELECT a.k, l.n FROM a, LATERAL (SELECT count(*) AS n FROM b WHERE b.k = a.k) AS l
--
-- an unreachable CTE read by another unreachable one
WITH x AS (SELECT k FROM a), y AS (SELECT k FROM x), z AS (SELECT k FROM b) SELECT k FROM z
