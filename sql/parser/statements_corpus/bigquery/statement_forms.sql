DECLARE x, y INT64 DEFAULT 1;

DECLARE d DATE DEFAULT CURRENT_DATE();

CREATE TEMP TABLE t2 AS SELECT 1 AS a;

FROM analytics.orders
|> WHERE status = 'shipped'
|> EXTEND amount * 1.2 AS gross
|> AGGREGATE SUM(gross) AS total, COUNT(*) AS n GROUP BY customer_id
|> ORDER BY total DESC
|> LIMIT 10;

WITH recent AS (SELECT * FROM analytics.orders WHERE order_date > '2024-01-01')
FROM recent
|> AS r
|> LEFT JOIN analytics.customers AS c ON r.customer_id = c.id
|> SELECT r.id, c.name
|> DROP id;
