-- Orders with their customer, one row per order line.
SELECT o.order_id,
       o.customer_id,
       c.name AS customer_name,
       CAST(o.amount AS DECIMAL(12, 2)) AS amount,
       o.discount
FROM __source('raw.orders') AS o
LEFT JOIN __source('raw.customers') AS c ON c.customer_id = o.customer_id
WHERE o.status <> 'cancelled'
