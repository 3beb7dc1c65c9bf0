WITH recent_orders AS (
    SELECT o.order_id, o.customer_id, o.total, o.order_date
    FROM hive.sales.orders AS o
    WHERE o.order_date >= DATE '2024-01-01'
),
flagged AS (
    SELECT r.*,
           CASE
               WHEN r.total >= 1000 THEN 'high'
               WHEN r.total >= 100 THEN 'medium'
               ELSE 'low'
           END AS value_band
    FROM recent_orders AS r
    WHERE EXISTS (
        SELECT 1
        FROM hive.crm.customers AS c
        WHERE c.customer_id = r.customer_id AND NOT c.is_test
    )
)
SELECT f.order_id, f.customer_id, f.value_band
FROM flagged AS f
WHERE f.customer_id NOT IN (SELECT b.customer_id FROM hive.risk.blocklist AS b)
  AND f.value_band <> 'low'
ORDER BY f.total DESC
LIMIT 100;
