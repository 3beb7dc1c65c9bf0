SELECT region,
       sale_month,
       revenue,
       RATIO_TO_REPORT(revenue) OVER (PARTITION BY sale_month) AS share_of_month,
       revenue - LAG(revenue, 1) OVER (PARTITION BY region ORDER BY sale_month) AS mom_change,
       SUM(revenue) OVER (PARTITION BY region ORDER BY sale_month ROWS UNBOUNDED PRECEDING) AS ytd
FROM (
    SELECT r.region_name AS region,
           DATE_TRUNC('month', o.ordered_at) AS sale_month,
           SUM(o.total) AS revenue
    FROM sales.orders o
    JOIN sales.regions r ON r.region_id = o.region_id
    WHERE o.ordered_at >= DATEADD(year, -1, DATE_TRUNC('year', GETDATE()))
    GROUP BY 1, 2
) AS monthly
QUALIFY RANK() OVER (PARTITION BY sale_month ORDER BY revenue DESC) <= 3;
