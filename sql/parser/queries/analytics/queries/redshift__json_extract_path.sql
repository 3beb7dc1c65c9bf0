SELECT e.event_id,
       JSON_EXTRACT_PATH_TEXT(e.properties, 'campaign', 'source') AS utm_source,
       JSON_EXTRACT_PATH_TEXT(e.properties, 'campaign', 'medium') AS utm_medium,
       JSON_EXTRACT_ARRAY_ELEMENT_TEXT(e.items, 0) AS first_item,
       e.event_ts::date AS event_date,
       CONVERT_TIMEZONE('UTC', 'America/New_York', e.event_ts) AS event_ts_ny
FROM web.events AS e
WHERE e.event_ts BETWEEN '2024-01-01' AND '2024-01-31 23:59:59'
  AND IS_VALID_JSON(e.properties);
