SELECT *
FROM (
    SELECT product_line, EXTRACT(QUARTER FROM order_date) AS quarter, revenue
    FROM `acme-prod.finance.revenue_daily`
    WHERE EXTRACT(YEAR FROM order_date) = 2024
)
PIVOT (SUM(revenue) AS revenue, COUNT(*) AS days FOR quarter IN (1 AS q1, 2 AS q2, 3 AS q3, 4 AS q4))
ORDER BY product_line;
