SELECT *
FROM (
    SELECT p.category, TO_CHAR(s.sold_at, 'MM') AS sale_month, s.amount
    FROM sales.public.sales AS s
    JOIN sales.public.products AS p ON p.product_id = s.product_id
    WHERE YEAR(s.sold_at) = 2024
)
PIVOT (SUM(amount) FOR sale_month IN ('01', '02', '03', '04', '05', '06'))
    AS pvt (category, jan, feb, mar, apr, may, jun)
ORDER BY category;
