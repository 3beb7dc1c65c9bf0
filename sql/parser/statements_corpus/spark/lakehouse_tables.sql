-- Lakehouse tables: formats, locations, partitions and buckets.
CREATE TABLE IF NOT EXISTS lake.events (id BIGINT, ts TIMESTAMP, kind STRING)
USING DELTA
PARTITIONED BY (kind)
LOCATION 's3://lake/events'
TBLPROPERTIES ('delta.appendOnly' = 'true', 'owner' = 'it''s data');

CREATE TABLE lake.users (id BIGINT, name STRING)
USING PARQUET
CLUSTERED BY (id) SORTED BY (name) INTO 16 BUCKETS;

CREATE TABLE lake.iceberg_events (id BIGINT, ts TIMESTAMP)
USING ICEBERG
PARTITIONED BY (bucket(16, id), days(ts));
