SELECT user_pseudo_id,
       session_id,
       TIMESTAMP_MICROS(session_start_us) AS session_start,
       traffic_source.source AS source,
       traffic_source.medium AS medium
FROM `acme-prod.analytics.sessions`
WHERE _PARTITIONDATE >= DATE_SUB(CURRENT_DATE(), INTERVAL 30 DAY)
QUALIFY ROW_NUMBER() OVER (PARTITION BY user_pseudo_id ORDER BY session_start_us DESC) = 1;
