WITH orders AS (
    SELECT * FROM __ref('stg_orders')
),
ranked AS (
    SELECT
        customer_id,
        order_id,
        ROW_NUMBER() OVER (PARTITION BY customer_id) AS recency
    FROM orders
)
SELECT customer_id, order_id FROM ranked WHERE recency = 1
