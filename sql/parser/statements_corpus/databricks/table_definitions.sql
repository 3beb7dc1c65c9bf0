CREATE TABLE main.sales.orders (id BIGINT GENERATED ALWAYS AS IDENTITY, amount DOUBLE, order_date DATE GENERATED ALWAYS AS (CAST(order_ts AS DATE)), order_ts TIMESTAMP) USING DELTA CLUSTER BY (order_date);

CREATE TABLE main.sales.orders_clone SHALLOW CLONE main.sales.orders;

CREATE TABLE main.sales.orders_deep DEEP CLONE main.sales.orders VERSION AS OF 10;
