-- Warehouse schema setup: schemas, domains and sequences, then the reporting
-- views over them.
CREATE SCHEMA IF NOT EXISTS staging;
CREATE SCHEMA marts AUTHORIZATION analytics_owner;

CREATE DOMAIN marts.positive_amount AS NUMERIC(12, 2)
  DEFAULT 0
  NOT NULL
  CONSTRAINT amount_is_positive CHECK (VALUE >= 0);
CREATE DOMAIN us_postal_code TEXT CHECK (VALUE ~ '^\d{5}$' OR VALUE ~ '^\d{5}-\d{4}$');

CREATE SEQUENCE IF NOT EXISTS staging.load_batch_seq
  AS BIGINT
  INCREMENT BY 1
  MINVALUE 1
  NO MAXVALUE
  START WITH 1000
  CACHE 50
  NO CYCLE;
CREATE SEQUENCE marts.order_key_seq OWNED BY NONE;

CREATE OR REPLACE VIEW marts.daily_revenue (order_date, revenue) AS
SELECT o.order_date, SUM(o.amount)
FROM staging.orders AS o
WHERE o.status <> 'cancelled'
GROUP BY o.order_date;

CREATE MATERIALIZED VIEW marts.customer_lifetime AS
WITH firsts AS (
  SELECT customer_id, MIN(order_date) AS first_order
  FROM staging.orders
  GROUP BY customer_id
)
SELECT c.customer_id, f.first_order, COUNT(*) AS orders
FROM staging.customers AS c
JOIN firsts AS f ON f.customer_id = c.customer_id
JOIN staging.orders AS o ON o.customer_id = c.customer_id
GROUP BY c.customer_id, f.first_order;

DROP FUNCTION IF EXISTS marts.refresh_all(INT, TEXT) CASCADE;
DROP SEQUENCE IF EXISTS staging.old_batch_seq;
DROP DOMAIN IF EXISTS legacy_code;
DROP DATABASE IF EXISTS scratch;
