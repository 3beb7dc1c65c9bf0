SELECT json_extract_scalar(payload, '$.user.country') AS country,
       cardinality(CAST(json_extract(payload, '$.cart.items') AS ARRAY(JSON))) AS item_count,
       count(*) AS checkouts,
       sum(CAST(json_extract_scalar(payload, '$.cart.total') AS DECIMAL(12, 2))) AS revenue,
       date_trunc('hour', from_iso8601_timestamp(json_extract_scalar(payload, '$.ts'))) AS hour
FROM kafka.default.checkout_events
WHERE json_extract_scalar(payload, '$.env') = 'prod'
GROUP BY 1, 2, 5;
