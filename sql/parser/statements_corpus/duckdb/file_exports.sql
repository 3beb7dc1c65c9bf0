COPY orders FROM 'data/orders.csv' (AUTO_DETECT true);
COPY (SELECT * FROM orders WHERE amount > 0) TO 'out/orders.parquet' (FORMAT PARQUET, COMPRESSION zstd);
COPY orders TO 'out/orders.csv' (HEADER, DELIMITER ',');
COPY FROM DATABASE memory TO archive;
