CREATE OR REPLACE VIEW `proj.ds.v` OPTIONS (description = 'daily') AS SELECT 1 AS x;

CREATE TEMP FUNCTION add(x INT64, y INT64) RETURNS INT64 AS (x + y);

CREATE OR REPLACE FUNCTION ds.js(x STRING) RETURNS STRING LANGUAGE js AS r"""return x;""";

CREATE TABLE FUNCTION ds.tf(n INT64) AS SELECT n;

DECLARE total INT64 DEFAULT 0;

DECLARE a, b STRING;

DROP SCHEMA IF EXISTS ds CASCADE;

DELETE ds.t WHERE TRUE;

DELETE FROM ds.t t WHERE t.id NOT IN (SELECT id FROM ds.keep);

UPDATE ds.t SET a = 1 WHERE TRUE;

UPDATE ds.inventory i SET quantity = i.quantity + n.quantity FROM ds.new_arrivals n WHERE i.product = n.product;

SELECT * EXCEPT (ssn) REPLACE (UPPER(name) AS name) FROM ds.customers;
