CREATE TABLE serde_t (a STRING) ROW FORMAT SERDE 'org.apache.hadoop.hive.serde2.OpenCSVSerde' WITH SERDEPROPERTIES ('separatorChar' = ',') STORED AS INPUTFORMAT 'org.apache.hadoop.mapred.TextInputFormat' OUTPUTFORMAT 'org.apache.hadoop.hive.ql.io.HiveIgnoreKeyTextOutputFormat';

CREATE TABLE logs_orc STORED AS ORC AS SELECT * FROM web_logs;

CREATE TABLE logs_like LIKE web_logs;

CREATE TEMPORARY TABLE tmp_h (a INT);
