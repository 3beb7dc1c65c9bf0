-- Catalog service: product table changes of release 3.4.
CREATE TABLE products_archive AS SELECT * FROM products WHERE discontinued = 1;

ALTER TABLE products
  ADD COLUMN sku VARCHAR(64) NOT NULL AFTER id,
  ADD COLUMN weight_grams INT UNSIGNED DEFAULT 0,
  MODIFY COLUMN `name` VARCHAR(255) NOT NULL,
  ALGORITHM=INPLACE, LOCK=NONE;

ALTER TABLE products CHANGE COLUMN descr description TEXT;
ALTER TABLE products DROP INDEX idx_old_name, DROP FOREIGN KEY fk_vendor;
ALTER TABLE products AUTO_INCREMENT = 5000;
ALTER TABLE products RENAME KEY idx_sku TO ux_sku;
ALTER TABLE products ALTER INDEX idx_price INVISIBLE;
ALTER TABLE products DROP PRIMARY KEY;
ALTER TABLE orders_2019 ANALYZE PARTITION (p2019);
