SELECT c.customer_id,
       MAX(o.order_total) KEEP (DENSE_RANK LAST ORDER BY o.order_date) AS last_order_total,
       MIN(o.channel) KEEP (DENSE_RANK FIRST ORDER BY o.order_date) AS first_channel,
       COUNT(*) AS orders,
       RATIO_TO_REPORT(SUM(o.order_total)) OVER () AS revenue_share
FROM sales.customers c
JOIN sales.orders o ON o.customer_id = c.customer_id
WHERE o.order_date >= DATE '2023-01-01'
GROUP BY c.customer_id;
