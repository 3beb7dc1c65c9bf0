CREATE TABLE events_clone CLONE events AT (TIMESTAMP => '2024-01-01 00:00:00'::TIMESTAMP_LTZ);

CREATE TABLE events_before CLONE events BEFORE (STATEMENT => '8e5d0ca9-005e-44e6-b858-a8f5b37c5726');

CREATE TABLE t_tmpl USING TEMPLATE (SELECT ARRAY_AGG(OBJECT_CONSTRUCT(*)) FROM TABLE(INFER_SCHEMA(LOCATION => '@mystage', FILE_FORMAT => 'my_parquet')));

CREATE TABLE t_like LIKE events;

CREATE OR REPLACE DYNAMIC TABLE daily_revenue TARGET_LAG = '20 minutes' WAREHOUSE = transform_wh AS SELECT order_date, SUM(amount) AS revenue FROM orders GROUP BY order_date;

CREATE TABLE t_ctas (id, name) AS SELECT id, name FROM src;

CREATE TABLE t_stage (a INT) STAGE_FILE_FORMAT = (TYPE = 'CSV' FIELD_DELIMITER = '|' SKIP_HEADER = 1) STAGE_COPY_OPTIONS = (ON_ERROR = 'CONTINUE');

CREATE TABLE t_rap (a INT, b VARCHAR) WITH ROW ACCESS POLICY governance.rap ON (b);

CREATE TABLE t_fk (a INT, CONSTRAINT fk FOREIGN KEY (a) REFERENCES other (id) NOT ENFORCED);

CREATE OR REPLACE DYNAMIC TABLE analytics.daily_orders TARGET_LAG = '5 minutes' WAREHOUSE = transform_wh REFRESH_MODE = INCREMENTAL INITIALIZE = ON_CREATE COMMENT = 'orders per day' AS SELECT order_date, COUNT(*) AS n FROM raw.orders GROUP BY order_date;

CREATE EXTERNAL TABLE raw.ext_events (payload VARIANT AS (value:payload::VARIANT)) LOCATION = @raw_stage/events/ FILE_FORMAT = (TYPE = PARQUET) AUTO_REFRESH = TRUE;

CREATE ICEBERG TABLE lake.events_ice (id INT, name STRING) CATALOG = 'SNOWFLAKE' EXTERNAL_VOLUME = 'lake_vol' BASE_LOCATION = 'events/';

CREATE TABLE raw.orders_commented (id NUMBER, amount NUMBER(12, 2)) DATA_RETENTION_TIME_IN_DAYS = 7 COMMENT = 'orders, kept a week';
