FROM events e
SELECT e.kind, count(*) AS n, avg(e.duration) AS avg_duration
WHERE e.ts >= now() - INTERVAL 7 DAY
GROUP BY ALL
ORDER BY n DESC
LIMIT 10;
