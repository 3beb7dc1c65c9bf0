-- Event storage: replicated MergeTree tables with keys, TTL and settings.
CREATE TABLE IF NOT EXISTS events.page_views ON CLUSTER main
(
    ts DateTime,
    user_id UInt64,
    page String,
    country LowCardinality(String),
    duration_ms UInt32
)
ENGINE = ReplicatedMergeTree('/clickhouse/tables/{shard}/page_views', '{replica}')
PARTITION BY toYYYYMM(ts)
ORDER BY (country, page, ts)
SAMPLE BY user_id
TTL ts + INTERVAL 6 MONTH DELETE, ts + INTERVAL 1 MONTH TO VOLUME 'cold'
SETTINGS index_granularity = 8192, storage_policy = 'hot_and_cold'
COMMENT 'raw page views, it''s sampled';

CREATE TABLE events.page_views_hourly
(
    hour DateTime,
    page String,
    views UInt64
)
ENGINE = SummingMergeTree()
ORDER BY (hour, page)
TTL hour + INTERVAL 90 DAY GROUP BY hour, page SET views = sum(views);

CREATE TABLE events.archive (ts DateTime, payload String)
ENGINE = MergeTree
ORDER BY tuple()
TTL ts + INTERVAL 30 DAY RECOMPRESS CODEC(ZSTD(17)), ts + INTERVAL 1 YEAR TO DISK 'archive';

CREATE TABLE events.scratch ENGINE = Memory AS SELECT 1 AS x;

CREATE MATERIALIZED VIEW events.daily_mv
ENGINE = SummingMergeTree ORDER BY day
POPULATE AS
SELECT toDate(ts) AS day, count() AS views FROM events.page_views GROUP BY day;

CREATE INDEX idx_page ON events.page_views (page);
CREATE INDEX idx_dur ON events.page_views duration_ms TYPE minmax GRANULARITY 4;

CREATE TABLE events.users_latest (id UInt64, version UInt32, name String)
ENGINE = ReplacingMergeTree(version)
PARTITION BY (toMonday(toDate(version)), id % 4)
PRIMARY KEY id
ORDER BY (id, version);

CREATE TABLE events.page_views_all AS events.page_views
ENGINE = Distributed(main, events, page_views, rand());

CREATE TABLE events.kafka_in (payload String)
ENGINE = Kafka
SETTINGS kafka_broker_list = 'kafka:9092', kafka_topic_list = 'events', kafka_format = 'JSONEachRow';

CREATE TABLE events.recent (ts DateTime, v Float64)
ENGINE = MergeTree ORDER BY (ts, -v) TTL ts + toIntervalDay(7);
