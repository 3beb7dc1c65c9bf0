CREATE VIEW v_late AS SELECT * FROM ext.sales WITH NO SCHEMA BINDING;

COPY sales FROM 's3://bucket/sales/' IAM_ROLE 'arn:aws:iam::123:role/r' FORMAT AS CSV IGNOREHEADER 1 DELIMITER ',' REGION 'us-east-1';

UNLOAD ('SELECT * FROM sales WHERE d > ''2020-01-01''') TO 's3://b/u/' IAM_ROLE default PARQUET;

ANALYZE sales PREDICATE COLUMNS;
