PIVOT monthly_sales
ON sale_month IN ('2024-01', '2024-02', '2024-03')
USING sum(amount) AS total, count(*) AS orders
GROUP BY region;
