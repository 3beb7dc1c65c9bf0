-- Pre-splitting regions before a bulk load, and undoing a mistaken drop.
SPLIT TABLE orders BETWEEN (0) AND (100000000) REGIONS 64;
SPLIT TABLE orders INDEX idx_created BY ('2024-01-01'), ('2024-07-01');
SPLIT PARTITION TABLE events PARTITION (p2024) BETWEEN (0) AND (1000000) REGIONS 8;
FLASHBACK TABLE orders_archive TO orders_archive_restored;
ANALYZE TABLE orders;
DELETE FROM orders WHERE created < '2020-01-01' LIMIT 10000;
