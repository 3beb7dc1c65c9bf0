SELECT JSON_EXTRACT_SCALAR(e.payload, '$.event') AS event_name,
       JSON_VALUE(e.payload, '$.user.plan') AS plan,
       CAST(JSON_EXTRACT_SCALAR(e.payload, '$.amount') AS FLOAT64) AS amount,
       ARRAY_LENGTH(JSON_EXTRACT_ARRAY(e.payload, '$.items')) AS item_count,
       EXTRACT(HOUR FROM e.event_ts AT TIME ZONE 'Europe/Berlin') AS local_hour,
       FORMAT_TIMESTAMP('%Y-%m-%d', e.event_ts) AS event_day
FROM `acme-prod.raw.events` AS e
WHERE DATE(e.event_ts) = CURRENT_DATE()
  AND JSON_VALUE(e.payload, '$.env') != 'staging';
