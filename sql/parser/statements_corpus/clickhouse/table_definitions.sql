CREATE TABLE IF NOT EXISTS analytics.events ON CLUSTER main_cluster (
  event_date Date DEFAULT toDate(event_time),
  event_time DateTime CODEC(Delta, ZSTD(3)),
  user_id UInt64,
  event_type LowCardinality(String),
  props Map(String, String),
  amount Decimal(18, 4) MATERIALIZED 0,
  debug String ALIAS concat('u', toString(user_id)),
  tmp_col String EPHEMERAL,
  note Nullable(String) COMMENT 'free text' TTL event_date + INTERVAL 30 DAY,
  INDEX idx_type event_type TYPE bloom_filter GRANULARITY 4,
  PROJECTION p_user (SELECT user_id, count() GROUP BY user_id),
  CONSTRAINT c_amount CHECK amount >= 0
) ENGINE = ReplicatedMergeTree('/clickhouse/tables/{shard}/events', '{replica}')
PARTITION BY toYYYYMM(event_date)
PRIMARY KEY (event_date, user_id)
ORDER BY (event_date, user_id, event_type)
SAMPLE BY user_id
TTL event_date + INTERVAL 1 YEAR DELETE
SETTINGS index_granularity = 8192, storage_policy = 'hot_cold'
COMMENT 'event stream';

CREATE TABLE events_local AS events ENGINE = MergeTree ORDER BY tuple();

CREATE TABLE events_dist AS analytics.events ENGINE = Distributed(main_cluster, analytics, events, rand());

CREATE TABLE t_func AS remote('host:9000', db, tbl);

CREATE TABLE t_empty ENGINE = Memory AS SELECT 1 AS x;

CREATE TABLE t_repl (id UInt32, v UInt32) ENGINE = ReplacingMergeTree(v) ORDER BY id;

CREATE TEMPORARY TABLE tmp_x (x UInt8) ENGINE = Memory;

CREATE TABLE t_settings (id UInt64) ENGINE = MergeTree() ORDER BY id SETTINGS index_granularity = 1024;
