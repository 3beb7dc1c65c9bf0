WITH orders AS (
    SELECT * FROM __ref('fct_orders')
),
daily AS (
    SELECT order_date, SUM(paid) AS revenue
    FROM orders
    WHERE order_date >= @@start_date
    GROUP BY order_date
)
SELECT
    order_date,
    revenue,
    SUM(revenue) OVER (ORDER BY order_date ROWS BETWEEN 6 PRECEDING AND CURRENT ROW) AS revenue_7d
FROM daily
ORDER BY order_date
