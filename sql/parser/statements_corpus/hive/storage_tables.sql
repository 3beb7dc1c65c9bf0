-- Warehouse tables with their storage formats.
CREATE EXTERNAL TABLE IF NOT EXISTS raw.clicks (id BIGINT, url STRING)
PARTITIONED BY (dt STRING, hr INT)
STORED AS PARQUET
LOCATION 'hdfs:///data/raw/clicks'
TBLPROPERTIES ('parquet.compression' = 'SNAPPY');

CREATE TABLE raw.legacy (line STRING)
STORED AS INPUTFORMAT 'org.apache.hadoop.mapred.TextInputFormat'
OUTPUTFORMAT 'org.apache.hadoop.hive.ql.io.HiveIgnoreKeyTextOutputFormat';

CREATE TABLE raw.bucketed (id INT, v STRING)
CLUSTERED BY (id) INTO 8 BUCKETS
STORED AS ORC;
