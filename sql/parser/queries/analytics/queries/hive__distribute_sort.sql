SELECT user_id,
       event_time,
       event_type,
       lag(event_time) OVER (PARTITION BY user_id ORDER BY event_time) AS previous_event_time
FROM raw.clickstream
WHERE dt = '2024-06-01'
DISTRIBUTE BY user_id
SORT BY user_id, event_time;
