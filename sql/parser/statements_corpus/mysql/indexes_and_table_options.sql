-- Catalog tables with their indexes and storage options, and a view that is
-- redefined later.
CREATE TABLE catalog_items (
  item_id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  sku VARCHAR(64) NOT NULL,
  title VARCHAR(255) NOT NULL,
  body TEXT,
  location POINT NOT NULL,
  price DECIMAL(10, 2) NOT NULL DEFAULT 0,
  PRIMARY KEY (item_id),
  UNIQUE KEY uq_sku (sku),
  KEY idx_title (title(32), price DESC),
  INDEX idx_price USING BTREE (price),
  FULLTEXT ft_body (body),
  SPATIAL INDEX sp_location (location),
  CONSTRAINT chk_price CHECK (price >= 0)
) ENGINE=InnoDB AUTO_INCREMENT=1000 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin COMMENT='catalog items';

CREATE TABLE catalog_tags (
  item_id INT UNSIGNED NOT NULL,
  tag VARCHAR(32) NOT NULL,
  KEY (item_id),
  FOREIGN KEY (item_id) REFERENCES catalog_items (item_id) ON DELETE CASCADE
) ENGINE = InnoDB, ROW_FORMAT = DYNAMIC;

CREATE VIEW catalog_prices AS SELECT item_id, price FROM catalog_items;
ALTER ALGORITHM = MERGE DEFINER = 'reporting'@'%' SQL SECURITY INVOKER VIEW catalog_prices AS
SELECT item_id, price, title FROM catalog_items;
ALTER TABLE catalog_items ALTER COLUMN price SET DEFAULT 1;
ALTER TABLE catalog_items ALTER COLUMN title SET INVISIBLE;
