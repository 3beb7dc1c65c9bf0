-- Nightly load of the raw order files from the landing stage.
COPY INTO raw.orders
  FROM @raw.landing/orders/
  FILE_FORMAT = (TYPE = CSV FIELD_DELIMITER = '|' SKIP_HEADER = 1 NULL_IF = ('', 'NULL'))
  PATTERN = '.*orders_[0-9]+[.]csv'
  ON_ERROR = 'SKIP_FILE';

COPY INTO raw.events (event_id, payload, loaded_at)
  FROM (SELECT $1:id, $1, CURRENT_TIMESTAMP() FROM @raw.events_stage)
  FILE_FORMAT = (TYPE = JSON)
  FORCE = TRUE;

COPY INTO raw.customers FROM @~/uploads/customers.csv.gz PURGE = TRUE;

COPY INTO raw.items FROM @%items FILES = ('items_1.csv', 'items_2.csv');

-- Unload the daily summary for the finance team.
COPY INTO @exports.finance/daily/summary_
  FROM (SELECT order_date, SUM(amount) AS total FROM marts.orders GROUP BY order_date)
  FILE_FORMAT = (TYPE = PARQUET)
  HEADER = TRUE
  OVERWRITE = TRUE
  MAX_FILE_SIZE = 104857600;

COPY INTO 's3://acme-archive/orders/'
  FROM marts.orders
  STORAGE_INTEGRATION = s3_archive
  CREDENTIALS = (AWS_KEY_ID = 'AKIA' AWS_SECRET_KEY = 'it''s secret')
  FILE_FORMAT = (FORMAT_NAME = 'csv_gz');
