-- Housekeeping of the hits table.
ALTER TABLE hits ADD COLUMN IF NOT EXISTS referer_domain String AFTER referer;
ALTER TABLE hits DROP PARTITION 202301, DROP PARTITION 202302;
ALTER TABLE hits MODIFY TTL event_date + INTERVAL 90 DAY;
ALTER TABLE hits MATERIALIZE INDEX idx_url IN PARTITION 202403;
ALTER TABLE hits RENAME COLUMN params.label TO params.name;
ALTER TABLE hits DELETE WHERE event_date < '2023-01-01';
ALTER TABLE hits ADD INDEX idx_domain referer_domain TYPE bloom_filter GRANULARITY 4;
ALTER TABLE hits REPLACE PARTITION ID '202404' FROM hits_staging;
ALTER TABLE hits MODIFY COMMENT 'page views, one row per hit';
