-- Dynamic tables refreshed on a lag, and a table with its retention set.
CREATE OR REPLACE DYNAMIC TABLE marts.daily_orders
  TARGET_LAG = '1 hour'
  WAREHOUSE = transform_wh
  REFRESH_MODE = AUTO
  INITIALIZE = ON_CREATE
AS
SELECT order_date, COUNT(*) AS orders FROM raw.orders GROUP BY order_date;

CREATE TABLE raw.order_events (id NUMBER, payload VARIANT) DATA_RETENTION_TIME_IN_DAYS = 7 CHANGE_TRACKING = TRUE;

ALTER TABLE raw.order_events ALTER COLUMN payload COMMENT 'raw event body';
ALTER TABLE raw.order_events ALTER COLUMN id SET DATA TYPE NUMBER(38, 0);
