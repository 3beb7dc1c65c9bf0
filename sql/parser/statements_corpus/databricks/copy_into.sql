COPY INTO bronze.orders
FROM 's3://acme-lake/orders/'
FILEFORMAT = CSV
PATTERN = '*.csv'
FORMAT_OPTIONS ('header' = 'true', 'inferSchema' = 'true')
COPY_OPTIONS ('mergeSchema' = 'true');

COPY INTO bronze.events
FROM (SELECT _c0::bigint AS id, _c1 AS payload FROM 's3://acme-lake/events/')
FILEFORMAT = JSON;
