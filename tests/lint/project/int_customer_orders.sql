WITH orders AS (
    SELECT * FROM __ref('stg_orders')
),
customers AS (
    SELECT * FROM __ref('stg_customers')
)
SELECT customers.customer_id, orders.order_id, orders.amount
FROM customers, orders
WHERE customers.customer_id = orders.customer_id
