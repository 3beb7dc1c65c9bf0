-- Migration 0042: split customer contact data out of orders.
CREATE TABLE IF NOT EXISTS sales.customer_contacts (
    contact_id  BIGSERIAL PRIMARY KEY,
    customer_id BIGINT NOT NULL,
    email       VARCHAR(320) NOT NULL UNIQUE,
    phone       TEXT,
    created_at  TIMESTAMPTZ NOT NULL DEFAULT (now()),
    notes       TEXT DEFAULT 'n/a'
);

CREATE TABLE sales.orders_backup AS
SELECT * FROM sales.orders WHERE order_date < DATE '2024-01-01';

ALTER TABLE sales.orders ADD COLUMN contact_id BIGINT;
ALTER TABLE IF EXISTS ONLY sales.orders DROP COLUMN IF EXISTS legacy_email CASCADE;
ALTER TABLE sales.orders RENAME COLUMN shipped TO shipped_at;
ALTER TABLE sales.orders_backup RENAME TO orders_2023;
ALTER TABLE sales.orders DROP CONSTRAINT orders_email_check;
ALTER TABLE sales.orders SET UNLOGGED;
ALTER TABLE sales.orders SET TABLESPACE fast_ssd;
ALTER SEQUENCE sales.orders_id_seq RESTART WITH 100000;
ALTER SEQUENCE sales.orders_id_seq INCREMENT BY 10 NO MAXVALUE CACHE 20;
ALTER INDEX orders_pkey RENAME TO orders_pk;
