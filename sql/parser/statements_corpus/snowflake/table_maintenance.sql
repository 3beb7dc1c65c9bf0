-- Nightly maintenance of the analytics schema.
CREATE OR REPLACE TRANSIENT TABLE analytics.stg_events AS
SELECT event_id, user_id, event_ts, payload:"type"::STRING AS event_type
FROM raw.events
WHERE event_ts >= DATEADD('day', -1, CURRENT_DATE());

CREATE TABLE analytics.events_snapshot CLONE analytics.events;
CREATE TABLE analytics.events_shape LIKE analytics.events;
CREATE TABLE analytics.events_copy COPY GRANTS AS SELECT * FROM analytics.events;

ALTER TABLE analytics.events SWAP WITH analytics.stg_events;
ALTER TABLE analytics.events CLUSTER BY (event_ts, user_id);
ALTER TABLE analytics.events_snapshot DROP CLUSTERING KEY;
ALTER TABLE analytics.events SET TAG governance.tags.owner = 'data-eng', governance.tags.tier = 'gold';
ALTER TABLE analytics.events UNSET TAG governance.tags.tier;
ALTER TABLE analytics.events SET DATA_RETENTION_TIME_IN_DAYS = 30, CHANGE_TRACKING = TRUE;
ALTER TABLE analytics.events ADD SEARCH OPTIMIZATION ON EQUALITY(user_id);
ALTER TABLE analytics.events RENAME COLUMN payload TO raw_payload;
UPDATE analytics.daily_totals t SET t."Total" = s.total FROM analytics.stg_totals s WHERE t.day = s.day;
