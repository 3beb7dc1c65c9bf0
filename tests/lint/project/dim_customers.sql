WITH customers AS (
    SELECT * FROM __ref('stg_customers')
),
orders AS (
    SELECT * FROM __ref('fct_orders')
),
customer_orders AS (
    SELECT
        customer_id,
        MIN(order_date) AS first_order,
        MAX(order_date) AS last_order,
        COUNT(1) AS order_count,
        SUM(paid) AS lifetime_value
    FROM orders
    GROUP BY customer_id
)
SELECT
    customers.customer_id,
    customers.first_name,
    customer_orders.first_order,
    customer_orders.order_count,
    RANK() OVER (ORDER BY customer_orders.lifetime_value DESC) AS value_rank
FROM customers
LEFT JOIN customer_orders ON customer_orders.customer_id = customers.customer_id
