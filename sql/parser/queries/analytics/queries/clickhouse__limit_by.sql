SELECT
    domain,
    path,
    count() AS views
FROM web.page_views
WHERE event_date BETWEEN '2024-04-01' AND '2024-04-30'
GROUP BY domain, path
ORDER BY domain, views DESC
LIMIT 5 BY domain
LIMIT 500;
