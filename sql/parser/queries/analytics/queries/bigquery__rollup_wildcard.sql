SELECT geo.country AS country,
       device.category AS device_category,
       COUNT(DISTINCT user_pseudo_id) AS users,
       COUNTIF(event_name = 'purchase') AS purchases,
       ROUND(SAFE_DIVIDE(COUNTIF(event_name = 'purchase'), COUNT(DISTINCT user_pseudo_id)), 4) AS purchase_rate
FROM `acme-prod.analytics_123456.events_*`
WHERE _TABLE_SUFFIX BETWEEN FORMAT_DATE('%Y%m%d', DATE_SUB(CURRENT_DATE(), INTERVAL 7 DAY))
                        AND FORMAT_DATE('%Y%m%d', CURRENT_DATE())
GROUP BY ROLLUP (country, device_category)
ORDER BY country NULLS FIRST, device_category;
