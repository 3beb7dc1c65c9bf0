-- Tables of the metrics store: key models, buckets and properties.
CREATE TABLE metrics.events (
    event_date DATE,
    user_id BIGINT,
    cost BIGINT
)
DUPLICATE KEY(event_date, user_id)
DISTRIBUTED BY HASH(user_id) BUCKETS 10
PROPERTIES ('replication_num' = '1');

CREATE TABLE metrics.users (
    user_id BIGINT,
    name VARCHAR(64)
)
UNIQUE KEY(user_id)
DISTRIBUTED BY HASH(user_id) BUCKETS 8;
