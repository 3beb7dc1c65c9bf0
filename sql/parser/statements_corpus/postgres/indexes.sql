-- Indexes of the orders schema.
CREATE INDEX IF NOT EXISTS orders_customer_idx ON sales.orders (customer_id);
CREATE UNIQUE INDEX CONCURRENTLY orders_number_uq ON sales.orders (order_number);
CREATE INDEX orders_recent_idx ON sales.orders (created_at DESC NULLS LAST) WHERE status <> 'cancelled';
CREATE INDEX customers_email_lower_idx ON sales.customers (lower(email) text_pattern_ops);
CREATE INDEX orders_tags_gin ON sales.orders USING gin (tags);
CREATE INDEX orders_covering_idx ON sales.orders (customer_id) INCLUDE (total, status);
