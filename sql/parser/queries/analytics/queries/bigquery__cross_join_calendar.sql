WITH days AS (
    SELECT day
    FROM UNNEST(GENERATE_DATE_ARRAY('2024-01-01', '2024-03-31', INTERVAL 1 DAY)) AS day
),
stores AS (
    SELECT DISTINCT store_id FROM `acme-prod.retail.stores` WHERE is_open
)
SELECT d.day,
       s.store_id,
       IFNULL(SUM(t.amount), 0) AS revenue,
       ANY_VALUE(tg.daily_target) AS daily_target
FROM days AS d
CROSS JOIN stores AS s
LEFT JOIN `acme-prod.retail.transactions` AS t
  ON t.store_id = s.store_id AND DATE(t.ts) = d.day
LEFT JOIN `acme-prod.retail.store_targets` AS tg
  ON tg.store_id = s.store_id AND tg.month = DATE_TRUNC(d.day, MONTH)
GROUP BY d.day, s.store_id
ORDER BY d.day, s.store_id;
