CREATE TABLE IF NOT EXISTS main.sales.events (id BIGINT NOT NULL, ts TIMESTAMP, payload STRING COMMENT 'raw json', CONSTRAINT pk PRIMARY KEY (id)) USING DELTA PARTITIONED BY (ts) LOCATION 's3://lake/events' TBLPROPERTIES ('delta.enableChangeDataFeed' = 'true');

CREATE OR REPLACE TABLE main.sales.daily AS SELECT CAST(ts AS DATE) AS d, COUNT(*) AS n FROM main.sales.events GROUP BY 1;

CREATE TABLE main.sales.t_cmt (a INT) COMMENT 'table comment';

CREATE VIEW main.sales.v_daily (d COMMENT 'day', n) COMMENT 'daily counts' AS SELECT * FROM main.sales.daily;

CREATE MATERIALIZED VIEW main.sales.mv AS SELECT 1 AS a;

CREATE FUNCTION main.sales.add_one(x INT) RETURNS INT RETURN x + 1;

ALTER TABLE main.sales.events ADD COLUMNS (region STRING COMMENT 'sales region', channel STRING);

ALTER TABLE main.sales.events RENAME COLUMN payload TO body;

ALTER TABLE main.sales.events ALTER COLUMN ts COMMENT 'event time';

ALTER TABLE main.sales.events SET TBLPROPERTIES ('delta.minReaderVersion' = '2');

ALTER TABLE main.sales.events DROP COLUMN channel;

DROP TABLE IF EXISTS main.sales.t_cmt;

DROP VIEW IF EXISTS main.sales.v_daily;

DROP SCHEMA IF EXISTS staging CASCADE;

DELETE FROM main.sales.events WHERE ts < '2020-01-01';

UPDATE main.sales.events SET region = 'EU' WHERE region IS NULL;

COPY INTO main.sales.events FROM 's3://landing/events/' FILEFORMAT = JSON FORMAT_OPTIONS ('multiLine' = 'true') COPY_OPTIONS ('mergeSchema' = 'true');
