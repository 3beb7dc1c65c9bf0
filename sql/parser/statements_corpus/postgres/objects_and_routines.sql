CREATE OR REPLACE VIEW reporting.v_daily_sales AS SELECT order_date, SUM(amount) AS total FROM orders GROUP BY order_date;

CREATE RECURSIVE VIEW nums (n) AS VALUES (1) UNION ALL SELECT n + 1 FROM nums WHERE n < 100;

CREATE TEMP VIEW tv AS SELECT 1;

CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy');

CREATE TYPE address AS (street TEXT, city TEXT, zip VARCHAR(10));

CREATE TYPE float_range AS RANGE (subtype = float8);

CREATE DOMAIN positive_int AS INTEGER CHECK (VALUE > 0);

CREATE DOMAIN us_zip AS TEXT DEFAULT '00000' CONSTRAINT zip_check CHECK (VALUE ~ '^\d{5}$');

CREATE SCHEMA IF NOT EXISTS staging AUTHORIZATION etl;

CREATE SEQUENCE IF NOT EXISTS orders_id_seq AS BIGINT INCREMENT BY 1 MINVALUE 1 MAXVALUE 9223372036854775807 START WITH 1 CACHE 20 NO CYCLE OWNED BY orders.id;

CREATE TEMPORARY SEQUENCE tmp_seq START 100;

CREATE INDEX CONCURRENTLY IF NOT EXISTS idx_orders_date ON orders USING btree (order_date DESC NULLS LAST) INCLUDE (amount) WHERE status <> 'cancelled';

CREATE UNIQUE INDEX uq_lower_email ON customers (lower(email));

CREATE INDEX idx_gin ON docs USING gin (body gin_trgm_ops);

CREATE FUNCTION add_one(x INTEGER) RETURNS INTEGER AS $$ SELECT x + 1 $$ LANGUAGE sql IMMUTABLE STRICT;

CREATE OR REPLACE FUNCTION touch_updated() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.updated_at := now(); RETURN NEW; END; $$;

CREATE FUNCTION f3() RETURNS TABLE (id INT, name TEXT) LANGUAGE sql SECURITY DEFINER SET search_path = public AS $$ SELECT 1, 'a' $$;

CREATE TRIGGER trg_touch BEFORE UPDATE ON orders FOR EACH ROW EXECUTE FUNCTION touch_updated();

CREATE TRIGGER trg_audit AFTER INSERT OR UPDATE OF status OR DELETE ON orders REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE PROCEDURE audit();

CREATE OR REPLACE TRIGGER trg_w BEFORE INSERT ON t FOR EACH ROW WHEN (NEW.a IS NOT NULL) EXECUTE FUNCTION f();

CREATE CONSTRAINT TRIGGER ct AFTER INSERT ON t DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION f();

CREATE PROCEDURE archive_orders(cutoff DATE) LANGUAGE plpgsql AS $$ BEGIN DELETE FROM orders WHERE order_date < cutoff; END; $$;

DROP TABLE IF EXISTS staging.orders, staging.items CASCADE;

DROP MATERIALIZED VIEW mv_sales;

DROP INDEX CONCURRENTLY IF EXISTS idx_orders_date;

DROP SCHEMA IF EXISTS staging CASCADE;

DROP SEQUENCE IF EXISTS orders_id_seq;

DROP FUNCTION IF EXISTS add_one(INTEGER);

DROP TYPE IF EXISTS mood CASCADE;

DROP DOMAIN positive_int;

DROP TRIGGER IF EXISTS trg_touch ON orders;

DROP DATABASE IF EXISTS analytics;

DROP PROCEDURE archive_orders(DATE);

DELETE FROM orders o USING customers c WHERE o.customer_id = c.id AND c.status = 'closed' RETURNING o.id;

DELETE FROM ONLY orders WHERE id = 1;

WITH old AS (SELECT id FROM orders WHERE created_at < now() - interval '1 year') DELETE FROM orders WHERE id IN (SELECT id FROM old);

UPDATE orders AS o SET status = 'closed', updated_at = now() FROM customers c WHERE o.customer_id = c.id RETURNING o.id;

UPDATE ONLY t SET a = DEFAULT;

COPY orders (id, amount) FROM '/tmp/orders.csv' WITH (FORMAT csv, HEADER true, DELIMITER ',');

COPY (SELECT * FROM orders) TO STDOUT WITH CSV HEADER;

ANALYZE orders;

ANALYZE VERBOSE orders (amount, status);
