SELECT * EXCLUDE (a, b) FROM t;

SELECT * REPLACE (a + 1 AS a) FROM t;

SELECT t.* EXCLUDE (id) FROM t;

SELECT COLUMNS('a.*') FROM t;

ATTACH DATABASE 'analytics.duckdb' AS analytics (READ_ONLY);

ATTACH 'file.db' AS f;

DETACH DATABASE IF EXISTS analytics;

DETACH f;

FORCE INSTALL httpfs;

FORCE CHECKPOINT;

INSTALL httpfs;

COPY orders TO 'orders.parquet' (FORMAT PARQUET, COMPRESSION zstd);

COPY orders FROM 'orders.csv' (HEADER, DELIMITER ',');
