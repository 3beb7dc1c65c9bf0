WITH RECURSIVE calendar (day) AS (
    SELECT DATE('2024-01-01')
    UNION ALL
    SELECT day + INTERVAL 1 DAY FROM calendar WHERE day < '2024-12-31'
)
SELECT c.day,
       COALESCE(SUM(o.total), 0) AS revenue,
       COUNT(o.id) AS orders
FROM calendar AS c
LEFT JOIN shop.orders AS o ON DATE(o.created_at) = c.day
GROUP BY c.day
ORDER BY c.day;
