WITH sampled AS (
    SELECT *
    FROM raw.logs.requests SAMPLE (1)
    WHERE request_ts >= DATEADD(day, -1, CURRENT_TIMESTAMP())
)
SELECT s.body:path::STRING AS path,
       COUNT(*) AS requests,
       AVG(s.body:duration_ms::FLOAT) AS avg_duration,
       PERCENTILE_CONT(0.99) WITHIN GROUP (ORDER BY s.body:duration_ms::FLOAT) AS p99_duration
FROM sampled AS s
GROUP BY ALL
ORDER BY requests DESC
LIMIT 20;
