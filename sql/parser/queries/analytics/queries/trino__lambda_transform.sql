SELECT user_id,
       transform(event_times, t -> date_diff('minute', t, current_timestamp)) AS minutes_ago,
       filter(event_names, n -> n LIKE 'purchase%') AS purchases,
       reduce(amounts, 0, (s, x) -> s + x, s -> s) AS total_amount,
       map_agg(device, last_seen) AS device_last_seen,
       array_agg(DISTINCT platform) AS platforms
FROM hive.behaviour.user_profiles
GROUP BY user_id, event_times, event_names, amounts
LIMIT 1000;
