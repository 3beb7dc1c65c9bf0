ALTER TABLE mydataset.mytable ADD COLUMN IF NOT EXISTS region STRING OPTIONS (description = 'sales region');

ALTER TABLE mydataset.mytable SET OPTIONS (expiration_timestamp = TIMESTAMP '2025-01-01 00:00:00 UTC', description = 'table');

ALTER TABLE mydataset.mytable ALTER COLUMN price SET DATA TYPE NUMERIC;

ALTER TABLE mydataset.mytable ALTER COLUMN price DROP NOT NULL;

ALTER TABLE mydataset.mytable ALTER COLUMN price SET DEFAULT 0;

ALTER TABLE mydataset.mytable DROP COLUMN IF EXISTS legacy;

ALTER TABLE mydataset.mytable RENAME COLUMN a TO b;

ALTER TABLE mydataset.mytable RENAME TO mytable2;

ALTER TABLE mydataset.mytable SET DEFAULT COLLATE 'und:ci';

ALTER TABLE mydataset.mytable ADD PRIMARY KEY (id) NOT ENFORCED;

ALTER SCHEMA mydataset SET OPTIONS (default_table_expiration_days = 30);
