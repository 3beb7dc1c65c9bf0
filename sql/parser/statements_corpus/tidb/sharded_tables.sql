-- TiDB tables spread over regions, with placement and time-to-live options
-- written plainly and inside executable comments, and their later changes.
CREATE TABLE events (
  id BIGINT /*T![auto_rand] AUTO_RANDOM(5) */ PRIMARY KEY,
  created_at DATETIME NOT NULL,
  payload JSON
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 /*T! SHARD_ROW_ID_BITS=4 PRE_SPLIT_REGIONS=2 */;

CREATE TABLE sessions (
  id BIGINT NOT NULL,
  created_at DATETIME NOT NULL,
  PRIMARY KEY (id)
) TTL = created_at + INTERVAL 3 MONTH TTL_ENABLE = 'ON' TTL_JOB_INTERVAL = '1h'
  /*T![placement] PLACEMENT POLICY=p_west */;

ALTER TABLE events /*T! SHARD_ROW_ID_BITS = 6 */;
ALTER TABLE events FORCE AUTO_RANDOM_BASE = 100000;
ALTER TABLE sessions TTL_ENABLE = 'OFF';
ALTER TABLE sessions PLACEMENT POLICY SET DEFAULT;
