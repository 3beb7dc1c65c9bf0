ALTER TABLE lake.orders ADD COLUMNS (discount DOUBLE COMMENT 'pct');

ALTER TABLE lake.orders ALTER COLUMN amount COMMENT 'gross';

ALTER TABLE lake.orders SET TBLPROPERTIES ('delta.logRetentionDuration' = 'interval 30 days');

ALTER TABLE lake.orders UNSET TBLPROPERTIES IF EXISTS ('x');

ALTER TABLE lake.orders RENAME COLUMN a TO b;

ALTER TABLE lake.orders DROP COLUMNS (a, b);
