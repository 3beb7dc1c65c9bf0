CREATE TABLE IF NOT EXISTS orders (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers (id), amount DECIMAL(10, 2) NOT NULL CHECK (amount >= 0), status VARCHAR DEFAULT 'new', tags VARCHAR[], created_at TIMESTAMP DEFAULT current_timestamp);

CREATE TABLE orders_2024 AS SELECT * FROM orders WHERE created_at >= DATE '2024-01-01';

CREATE VIEW v_orders AS SELECT id, amount FROM orders;

CREATE SCHEMA IF NOT EXISTS staging;

CREATE SEQUENCE IF NOT EXISTS order_ids START 1000 INCREMENT 1;

CREATE UNIQUE INDEX idx_orders_id ON orders (id);

ALTER TABLE orders ADD COLUMN discount DECIMAL(5, 2) DEFAULT 0;

ALTER TABLE orders RENAME COLUMN discount TO rebate;

ALTER TABLE orders DROP COLUMN rebate;

ALTER TABLE orders RENAME TO orders_old;

DROP TABLE IF EXISTS orders_2024;

DROP VIEW IF EXISTS v_orders;

DROP SEQUENCE IF EXISTS order_ids;

DROP SCHEMA IF EXISTS staging CASCADE;

DELETE FROM orders WHERE status = 'cancelled';

UPDATE orders SET status = 'closed' WHERE amount = 0;
