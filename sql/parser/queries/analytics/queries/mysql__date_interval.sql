SELECT DATE_FORMAT(o.created_at, '%Y-%m') AS month,
       COUNT(DISTINCT o.customer_id) AS buyers,
       COUNT(DISTINCT cu.country) AS countries,
       SUM(o.total) AS revenue,
       SUM(CASE WHEN o.created_at >= DATE_SUB(NOW(), INTERVAL 30 DAY) THEN o.total ELSE 0 END) AS revenue_30d,
       TIMESTAMPDIFF(DAY, MIN(o.created_at), MAX(o.created_at)) AS active_span_days
FROM shop.orders AS o
STRAIGHT_JOIN shop.customers AS cu ON cu.id = o.customer_id
WHERE o.status <> 'void'
  AND o.created_at > NOW() - INTERVAL 1 YEAR
GROUP BY month
ORDER BY month DESC
LIMIT 10, 12;
