SELECT category,
       product_id,
       revenue,
       percent_rank() OVER (PARTITION BY category ORDER BY revenue) AS pct_rank,
       revenue / sum(revenue) OVER (PARTITION BY category) AS share,
       nth_value(product_id, 2) OVER (PARTITION BY category ORDER BY revenue DESC) AS runner_up
FROM (
    SELECT p.category, p.product_id, sum(l.price * l.qty) AS revenue
    FROM hive.sales.lines l
    JOIN hive.sales.products p ON p.product_id = l.product_id
    WHERE l.ds >= '2024-04-01'
    GROUP BY 1, 2
) t
WHERE revenue > 0;
