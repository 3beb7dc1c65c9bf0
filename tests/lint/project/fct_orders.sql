WITH orders AS (
    SELECT * FROM __ref('stg_orders')
),
payments AS (
    SELECT order_id, SUM(amount) AS paid FROM __ref('stg_payments') GROUP BY order_id
),
final AS (
    SELECT
        orders.order_id,
        orders.customer_id,
        orders.order_date,
        COALESCE(payments.paid, 0) AS paid,
        CASE WHEN payments.paid >= orders.amount THEN TRUE ELSE FALSE END AS is_paid
    FROM orders
    LEFT JOIN payments ON payments.order_id = orders.order_id
)
SELECT * FROM final
