ALTER TABLE web_logs ADD IF NOT EXISTS PARTITION (dt = '2024-01-01') LOCATION '/data/2024-01-01';

ALTER TABLE web_logs DROP IF EXISTS PARTITION (dt = '2023-01-01');

ALTER TABLE web_logs SET TBLPROPERTIES ('comment' = 'it''s logs');

ALTER TABLE web_logs SET SERDEPROPERTIES ('field.delim' = ',');

ALTER TABLE web_logs SET LOCATION 'hdfs:///new';

ALTER TABLE web_logs SET FILEFORMAT ORC;

ALTER TABLE web_logs CHANGE COLUMN url url_path STRING COMMENT 'path';

ALTER TABLE web_logs ADD COLUMNS (referrer STRING COMMENT 'ref', agent STRING);

ALTER TABLE web_logs RENAME TO web_logs_old;
