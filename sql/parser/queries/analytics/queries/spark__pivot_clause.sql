SELECT *
FROM (
    SELECT region, product, year(sale_date) AS sale_year, amount
    FROM sales.facts
)
PIVOT (
    sum(amount) AS total, avg(amount) AS average
    FOR sale_year IN (2022 AS y2022, 2023 AS y2023, 2024 AS y2024)
)
ORDER BY region, product;
