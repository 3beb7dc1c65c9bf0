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

CREATE TABLE IF NOT EXISTS metrics.visits (
    visit_date DATE NOT NULL,
    site_id INT NOT NULL,
    pv BIGINT DEFAULT '0'
)
DUPLICATE KEY(visit_date, site_id)
COMMENT 'daily visits'
DISTRIBUTED BY HASH(site_id) BUCKETS 16
PROPERTIES ('replication_num' = '3');
