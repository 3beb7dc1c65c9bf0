COPY staging.sales
FROM 's3://acme-data/sales/2024/'
IAM_ROLE 'arn:aws:iam::123456789012:role/RedshiftLoad'
FORMAT AS CSV
DELIMITER ','
IGNOREHEADER 1
REGION 'us-east-1'
TRUNCATECOLUMNS
BLANKSASNULL
EMPTYASNULL;

COPY staging.events (event_id, event_time, payload)
FROM 's3://acme-data/events/manifest.json'
CREDENTIALS 'aws_iam_role=arn:aws:iam::123456789012:role/RedshiftLoad'
MANIFEST
GZIP
TIMEFORMAT 'auto'
MAXERROR 10;

COPY staging.listing FROM 's3://acme-data/listing.avro' IAM_ROLE default FORMAT AS AVRO 'auto';
