SELECT
    toStartOfHour(request_time) AS hour,
    status_code,
    count() AS requests,
    avg(response_bytes) AS avg_bytes
FROM logs.http_requests
WHERE request_time >= toDateTime('2024-05-01 00:00:00')
GROUP BY hour, status_code
WITH TOTALS
ORDER BY hour, status_code
SETTINGS max_threads = 8, max_execution_time = 30;
