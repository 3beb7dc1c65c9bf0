SELECT r.request_id,
       h.header_name,
       h.header_value,
       date_format(from_unixtime(r.epoch_ms / 1000), '%Y-%m-%d %H:00') AS hour
FROM logs.alb_requests AS r
CROSS JOIN UNNEST(r.headers) AS h (header_name, header_value)
WHERE r.year = '2024' AND r.month = '06'
  AND lower(h.header_name) IN ('user-agent', 'x-forwarded-for');
