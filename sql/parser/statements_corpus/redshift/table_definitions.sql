CREATE TABLE sales_copy (LIKE sales INCLUDING DEFAULTS);

CREATE TABLE top_sales DISTKEY (listid) SORTKEY (saletime) AS SELECT * FROM sales WHERE pricepaid > 1000;

CREATE TEMP TABLE tmp_sales BACKUP NO AS SELECT * FROM sales;
