ALTER TABLE customers ADD COLUMN phone VARCHAR(20) AFTER email;

ALTER TABLE customers ADD COLUMN id2 INT FIRST;

ALTER TABLE customers MODIFY COLUMN phone VARCHAR(32) NOT NULL;

ALTER TABLE customers MODIFY phone VARCHAR(32) NULL DEFAULT NULL COMMENT 'it''s';

ALTER TABLE customers CHANGE COLUMN phone phone_number VARCHAR(32);

ALTER TABLE customers CHANGE phone phone_number VARCHAR(32) AFTER email;

ALTER TABLE customers DROP COLUMN phone, DROP INDEX idx_phone;

ALTER TABLE customers ADD INDEX idx_email (email);

ALTER TABLE customers ADD UNIQUE INDEX uk_email (email);

ALTER TABLE customers ADD FULLTEXT INDEX ft_name (full_name);

ALTER TABLE customers DROP PRIMARY KEY;

ALTER TABLE customers DROP FOREIGN KEY fk_region;

ALTER TABLE customers DROP INDEX idx_email;

ALTER TABLE customers RENAME INDEX idx_a TO idx_b;

ALTER TABLE customers RENAME COLUMN a TO b;

ALTER TABLE customers RENAME TO clients;

ALTER TABLE customers AUTO_INCREMENT = 5000;

ALTER TABLE customers ALTER INDEX idx_email INVISIBLE;

ALTER TABLE customers ALTER COLUMN status SET DEFAULT 'x';

ALTER TABLE customers ADD CONSTRAINT chk CHECK (age > 0);
