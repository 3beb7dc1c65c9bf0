SELECT e.event_id,
       GET_PATH(e.attributes, 'device.model')::VARCHAR AS device_model,
       GET(e.attributes, 'campaign')::VARCHAR AS campaign,
       TRY_CAST(e.raw_amount AS NUMBER(18, 4)) AS amount,
       TRY_TO_TIMESTAMP(e.raw_ts) AS event_ts,
       IFF(e.attributes:is_test::BOOLEAN, 'test', 'live') AS traffic_kind,
       DATEDIFF('second', LAG(TRY_TO_TIMESTAMP(e.raw_ts)) OVER (PARTITION BY e.user_id ORDER BY e.event_id),
                TRY_TO_TIMESTAMP(e.raw_ts)) AS seconds_since_previous
FROM raw.events.app_events AS e
WHERE e.event_date BETWEEN DATEADD('day', -7, CURRENT_DATE()) AND CURRENT_DATE()
  AND e.event_name ILIKE 'checkout%';
