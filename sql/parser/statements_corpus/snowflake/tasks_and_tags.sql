CREATE OR REPLACE TAG governance.tags.cost_center ALLOWED_VALUES 'finance', 'engineering' COMMENT = 'Owning team''s budget';

CREATE OR REPLACE TASK etl.tasks.refresh_orders
  WAREHOUSE = transform_wh
  SCHEDULE = 'USING CRON 0 3 * * * UTC'
  WHEN SYSTEM$STREAM_HAS_DATA('raw.orders_stream')
AS
  INSERT INTO marts.orders SELECT * FROM raw.orders_stream;

CREATE TASK IF NOT EXISTS etl.tasks.purge_staging
  WAREHOUSE = transform_wh
  AFTER etl.tasks.refresh_orders
AS
  CALL etl.procs.purge_staging(7);
