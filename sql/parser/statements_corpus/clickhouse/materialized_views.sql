-- Event rollups: the target tables exist; the views feed them.
CREATE DATABASE IF NOT EXISTS events;

CREATE MATERIALIZED VIEW IF NOT EXISTS events.page_views_hourly_mv TO events.page_views_hourly AS
SELECT toStartOfHour(ts) AS hour, page, count() AS views
FROM events.page_views
GROUP BY hour, page;

CREATE VIEW events.top_pages ON CLUSTER main AS
SELECT page, sum(views) AS views
FROM events.page_views_hourly
GROUP BY page
ORDER BY views DESC
LIMIT 100;

DROP DATABASE IF EXISTS events_scratch SYNC;
DROP USER IF EXISTS loader_old;
DROP ROW POLICY IF EXISTS tenant_filter ON events.page_views;
