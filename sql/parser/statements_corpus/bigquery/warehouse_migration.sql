CREATE TABLE ds.orders (id INT64 NOT NULL, customer STRUCT<id INT64, name STRING>, amount NUMERIC, created_at TIMESTAMP) PARTITION BY TIMESTAMP_TRUNC(created_at, DAY) CLUSTER BY id OPTIONS (require_partition_filter = TRUE);

CREATE TABLE ds.orders_ts (id INT64, created_at TIMESTAMP) PARTITION BY DATE(created_at) OPTIONS (partition_expiration_days = 7);

CREATE TABLE ds.orders_ing (id INT64) PARTITION BY _PARTITIONDATE;

CREATE VIEW ds.v_orders AS SELECT id FROM ds.orders;

CREATE MATERIALIZED VIEW ds.mv_orders AS SELECT id, SUM(amount) AS total FROM ds.orders GROUP BY id;

ALTER TABLE ds.orders ADD COLUMN channel STRING;

ALTER TABLE ds.orders DROP COLUMN channel;

ALTER TABLE ds.orders RENAME TO orders_v2;

DROP TABLE IF EXISTS ds.orders_ing;

DROP VIEW ds.v_orders;

DROP MATERIALIZED VIEW ds.mv_orders;

DELETE FROM ds.orders WHERE created_at < TIMESTAMP '2020-01-01';

UPDATE ds.orders SET amount = 0 WHERE amount < 0;

TRUNCATE TABLE ds.orders;
