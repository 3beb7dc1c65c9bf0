CREATE OR REPLACE TABLE dataset.daily AS SELECT DATE(sold_at) AS d, SUM(amount) AS total FROM dataset.sales GROUP BY d;

CREATE TABLE dataset.sales_copy COPY dataset.sales;

CREATE SNAPSHOT TABLE dataset.sales_snap CLONE dataset.sales FOR SYSTEM_TIME AS OF TIMESTAMP_SUB(CURRENT_TIMESTAMP(), INTERVAL 1 HOUR);

CREATE TABLE dataset.sales_clone CLONE dataset.sales;

CREATE TABLE dataset.t_range (id INT64) PARTITION BY RANGE_BUCKET(id, GENERATE_ARRAY(0, 100, 10));

CREATE EXTERNAL TABLE dataset.ext_sales (id INT64, name STRING) WITH PARTITION COLUMNS (dt DATE) OPTIONS (format = 'PARQUET', uris = ['gs://bucket/sales/*'], hive_partition_uri_prefix = 'gs://bucket/sales');

CREATE EXTERNAL TABLE IF NOT EXISTS dataset.ext2 WITH CONNECTION `proj.us.conn` OPTIONS (format = 'CSV', uris = ['gs://b/x.csv']);

CREATE TEMP TABLE tmp_ids (id INT64);

CREATE TABLE dataset.t_coll (name STRING COLLATE 'und:ci') DEFAULT COLLATE 'und:ci';

CREATE TABLE IF NOT EXISTS ds.page_views (view_id INT64 NOT NULL, page STRING, viewed_on DATE) PARTITION BY viewed_on CLUSTER BY page OPTIONS (partition_expiration_days = 365, description = 'one row per view');
