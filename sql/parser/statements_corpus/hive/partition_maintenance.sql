-- Daily partitions of the clickstream table.
ALTER TABLE clickstream ADD IF NOT EXISTS PARTITION (dt = '2024-05-01') LOCATION 's3://lake/clickstream/dt=2024-05-01';
ALTER TABLE clickstream DROP IF EXISTS PARTITION (dt = '2023-05-01');
ALTER TABLE clickstream ADD COLUMNS (referrer STRING, campaign STRING) CASCADE;
ALTER TABLE clickstream SET LOCATION 's3://lake/clickstream_v2';
ALTER TABLE clickstream SET FILE FORMAT PARQUET;
ALTER TABLE clickstream PARTITION (dt = '2024-05-01') ADD COLUMN device STRING;
