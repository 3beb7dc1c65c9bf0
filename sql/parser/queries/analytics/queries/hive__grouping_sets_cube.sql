SELECT country,
       platform,
       GROUPING__ID AS gid,
       count(DISTINCT user_id) AS users,
       sum(session_seconds) / 3600.0 AS hours
FROM app.sessions
WHERE dt BETWEEN '2024-05-01' AND '2024-05-31'
GROUP BY country, platform
GROUPING SETS ((country, platform), (country), ());
