CREATE OR REPLACE TABLE raw.orders (id NUMBER(38,0) NOT NULL, customer_id NUMBER, amount NUMBER(12,2), loaded_at TIMESTAMP_LTZ DEFAULT CURRENT_TIMESTAMP(), CONSTRAINT pk_orders PRIMARY KEY (id)) COMMENT = 'orders from source';

CREATE TABLE raw.orders_cl (id NUMBER, d DATE) CLUSTER BY (d);

CREATE OR REPLACE VIEW analytics.v_orders COMMENT = 'clean orders' AS SELECT * FROM raw.orders WHERE amount > 0;

CREATE SCHEMA IF NOT EXISTS analytics;

CREATE SEQUENCE IF NOT EXISTS raw.order_seq START = 1 INCREMENT = 1;

ALTER TABLE raw.orders ADD COLUMN region VARCHAR(10);

ALTER TABLE raw.orders RENAME COLUMN region TO sales_region;

ALTER TABLE raw.orders DROP COLUMN sales_region;

DROP TABLE IF EXISTS raw.orders_cl;

DROP VIEW IF EXISTS analytics.v_orders;

DROP SEQUENCE IF EXISTS raw.order_seq;

DELETE FROM raw.orders WHERE amount IS NULL;

UPDATE raw.orders SET amount = 0 WHERE amount < 0;

TRUNCATE TABLE IF EXISTS raw.orders;
