-- Orders with their customer, one row per order line.
SELECT o.order_id,
       o.customer_id,
       c.name AS customer_name,
       CAST(o.amount AS DECIMAL(12, 2)) AS amount
FROM raw.orders AS o
LEFT JOIN raw.customers AS c ON c.customer_id = o.customer_id
WHERE o.status <> 'cancelled'
