SELECT
    service,
    toStartOfFiveMinutes(ts) AS bucket,
    quantile(0.95)(latency_ms) AS p95,
    quantiles(0.5, 0.99)(latency_ms) AS p50_p99,
    countIf(status >= 500) AS errors,
    sum(countIf(status >= 500)) OVER (PARTITION BY service ORDER BY bucket ROWS BETWEEN 11 PRECEDING AND CURRENT ROW) AS errors_last_hour
FROM observability.spans
WHERE ts >= now() - INTERVAL 1 DAY
GROUP BY service, bucket
ORDER BY service, bucket;
