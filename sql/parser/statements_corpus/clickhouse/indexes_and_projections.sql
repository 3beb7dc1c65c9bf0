-- Event tables with skipping indexes and projections, and view columns typed
-- at creation.
CREATE TABLE analytics.page_views
(
    ts DateTime,
    user_id UInt64,
    url String CODEC(ZSTD(3)),
    duration_ms UInt32,
    INDEX idx_url url TYPE bloom_filter(0.01) GRANULARITY 4,
    INDEX idx_duration duration_ms TYPE minmax GRANULARITY 1,
    INDEX idx_user user_id TYPE set(100),
    PROJECTION by_user (SELECT user_id, count() GROUP BY user_id),
);
