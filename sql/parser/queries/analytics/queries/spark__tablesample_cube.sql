SELECT country,
       device,
       browser,
       grouping_id(country, device, browser) AS gid,
       count(1) AS hits,
       approx_count_distinct(visitor_id) AS visitors
FROM web.hits TABLESAMPLE (10 PERCENT)
GROUP BY CUBE (country, device, browser)
HAVING count(1) > 10
ORDER BY gid, hits DESC;
