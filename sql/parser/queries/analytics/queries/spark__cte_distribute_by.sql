WITH daily AS (
    SELECT to_date(event_ts) AS event_date,
           user_id,
           count(*) AS events,
           collect_set(event_type) AS event_types
    FROM logs.events
    WHERE event_ts >= add_months(current_date(), -3)
    GROUP BY to_date(event_ts), user_id
)
SELECT event_date,
       user_id,
       events,
       size(event_types) AS distinct_types,
       CASE WHEN events >= 100 THEN 'heavy' WHEN events >= 10 THEN 'regular' ELSE 'light' END AS usage_band
FROM daily
DISTRIBUTE BY event_date
SORT BY user_id;
