SELECT
    toDate(event_time) AS day,
    tag,
    count() AS hits,
    uniqExact(user_id) AS users
FROM analytics.events
ARRAY JOIN tags AS tag
WHERE event_time >= now() - INTERVAL 7 DAY
  AND tag != ''
GROUP BY day, tag
ORDER BY day ASC, hits DESC;
