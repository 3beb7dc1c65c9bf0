-- Secondary indexes, one with a prefix length.
CREATE INDEX idx_customer ON orders (customer_id, created_at);
CREATE INDEX idx_email_prefix ON customers (email(32));
CREATE UNIQUE INDEX uq_sku ON products (sku);
