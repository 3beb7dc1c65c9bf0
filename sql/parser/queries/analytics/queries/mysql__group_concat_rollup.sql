SELECT c.country,
       c.city,
       COUNT(*) AS customers,
       GROUP_CONCAT(DISTINCT c.segment ORDER BY c.segment SEPARATOR ', ') AS segments,
       SUM(IF(c.vip = 1, 1, 0)) AS vip_customers
FROM crm.customers AS c
WHERE c.created_at >= '2023-01-01'
GROUP BY c.country, c.city WITH ROLLUP;
