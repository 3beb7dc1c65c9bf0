-- Late-binding views survive the nightly rebuild of the tables they read.
CREATE OR REPLACE VIEW reporting.orders_lb AS
SELECT order_id, amount FROM staging.orders
WITH NO SCHEMA BINDING;

CREATE MATERIALIZED VIEW reporting.daily_totals AUTO REFRESH YES AS
SELECT order_date, SUM(amount) AS total FROM staging.orders GROUP BY order_date;
