SELECT c.customer_id,
       ARRAY_AGG(STRUCT(o.order_id AS id, o.total AS total, o.created_at AS created_at)
                 ORDER BY o.created_at DESC LIMIT 5) AS last_orders,
       ARRAY_AGG(DISTINCT o.channel IGNORE NULLS) AS channels,
       SUM(SAFE_CAST(o.discount AS NUMERIC)) AS total_discount,
       LOGICAL_OR(o.is_refunded) AS ever_refunded,
       COUNTIF(o.total > 100) AS big_orders
FROM `acme-prod.sales.customers` AS c
JOIN `acme-prod.sales.orders` AS o USING (customer_id)
GROUP BY c.customer_id
HAVING COUNT(*) >= 2;
