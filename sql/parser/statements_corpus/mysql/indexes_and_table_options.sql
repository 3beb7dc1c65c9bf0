-- Catalog tables with their indexes and storage options, and a view that is
-- redefined later.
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

CREATE TABLE catalog_notes (
  note_id INT NOT NULL,
  item_id INT NOT NULL,
  body TEXT,
  PRIMARY KEY (note_id),
  KEY item_notes (item_id) USING BTREE COMMENT 'lookup by item' INVISIBLE,
  KEY packed_notes (item_id, note_id) KEY_BLOCK_SIZE = 8
) ENGINE = InnoDB;
