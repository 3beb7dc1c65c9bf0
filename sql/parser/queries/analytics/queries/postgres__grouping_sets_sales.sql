SELECT COALESCE(r.region_name, 'All regions') AS region,
       COALESCE(p.category, 'All categories') AS category,
       EXTRACT(YEAR FROM s.sold_at) AS sales_year,
       GROUPING(r.region_name, p.category) AS grouping_level,
       SUM(s.quantity * s.unit_price) AS revenue,
       SUM(s.quantity) AS units
FROM sales.line_items AS s
INNER JOIN sales.products AS p ON p.product_id = s.product_id
INNER JOIN sales.stores AS st ON st.store_id = s.store_id
INNER JOIN geo.regions AS r ON r.region_id = st.region_id
GROUP BY GROUPING SETS (
    (r.region_name, p.category, EXTRACT(YEAR FROM s.sold_at)),
    (r.region_name, EXTRACT(YEAR FROM s.sold_at)),
    (p.category),
    ()
)
ORDER BY grouping_level, region, category;
