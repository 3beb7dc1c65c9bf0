SELECT s.session_id,
       e.event_name,
       e.event_ts,
       datediff(MINUTE, s.started_at, e.event_ts) AS minutes_in
FROM web.silver.sessions s
LATERAL VIEW inline(s.events) e AS event_name, event_ts
WHERE s.started_at >= date_sub(current_date(), 1)
CLUSTER BY s.session_id;
