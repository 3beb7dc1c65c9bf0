SELECT e.payload ->> 'event_type' AS event_type,
       e.payload -> 'device' ->> 'os' AS os,
       (e.payload #>> '{geo,country}')::text AS country,
       COUNT(*) AS events,
       COUNT(DISTINCT e.user_id) AS users,
       COUNT(*) FILTER (WHERE (e.payload ->> 'is_error')::boolean) AS error_events,
       percentile_cont(0.9) WITHIN GROUP (ORDER BY (e.payload ->> 'latency_ms')::numeric) AS p90_latency_ms
FROM analytics.events AS e
WHERE e.created_at >= now() - INTERVAL '7 days'
  AND e.payload ? 'event_type'
  AND e.payload @> '{"source": "web"}'::jsonb
GROUP BY 1, 2, 3
HAVING COUNT(*) > 100
ORDER BY events DESC;
