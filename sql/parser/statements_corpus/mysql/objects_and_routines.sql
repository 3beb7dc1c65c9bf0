CREATE INDEX idx_j ON t ((CAST(j->'$.a' AS UNSIGNED)));

CREATE SCHEMA shop2;

CREATE DEFINER = CURRENT_USER TRIGGER trg_ins BEFORE INSERT ON orders FOR EACH ROW SET NEW.created_at = NOW();

CREATE TRIGGER trg_upd AFTER UPDATE ON orders FOR EACH ROW FOLLOWS trg_ins BEGIN INSERT INTO audit VALUES (OLD.id); END;

CREATE FUNCTION hello(s CHAR(20)) RETURNS CHAR(50) DETERMINISTIC RETURN CONCAT('Hello, ', s, '!');

CREATE PROCEDURE p_count(IN t VARCHAR(64), OUT n INT) BEGIN SELECT COUNT(*) INTO n FROM orders; END;

DROP TABLE IF EXISTS a, b;

DROP INDEX idx_a ON t;

DROP DATABASE IF EXISTS shop;

DROP FUNCTION IF EXISTS hello;

DROP PROCEDURE IF EXISTS p_count;

DELETE FROM orders WHERE created < '2020-01-01' ORDER BY created LIMIT 1000;

DELETE o, i FROM orders o JOIN items i ON i.order_id = o.id WHERE o.status = 'x';

UPDATE LOW_PRIORITY orders SET amount = amount * 1.1 WHERE id = 1 ORDER BY id LIMIT 10;

REPLACE INTO customers (id, email) VALUES (1, 'a@b.c'), (2, 'd@e.f');

REPLACE INTO customers SET id = 3, email = 'x@y.z';
