SELECT page_type,
       count(*) * 100 AS estimated_views,
       avg(load_ms) AS avg_load_ms,
       max_by(url, load_ms) AS slowest_url
FROM hive.web.page_views TABLESAMPLE BERNOULLI (1)
WHERE view_date = current_date - INTERVAL '1' DAY
GROUP BY page_type;
