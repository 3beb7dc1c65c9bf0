SELECT s.store_id,
       count(*) AS sampled_rows,
       sum(s.amount) * 32 AS estimated_revenue
FROM retail.sales TABLESAMPLE (BUCKET 3 OUT OF 32 ON rand()) s
WHERE s.dt >= '2024-01-01'
GROUP BY s.store_id;
