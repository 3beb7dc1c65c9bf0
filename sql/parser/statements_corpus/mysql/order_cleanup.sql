-- Order maintenance with joined targets.
UPDATE orders o JOIN customers c ON o.customer_id = c.id SET o.region = c.region WHERE o.region IS NULL;
UPDATE orders, refunds SET orders.refunded = 1 WHERE orders.id = refunds.order_id;
UPDATE stock SET qty = qty - 1 WHERE sku = 'A-1' ORDER BY updated_at LIMIT 1;
DELETE o, l FROM orders o LEFT JOIN order_lines l ON l.order_id = o.id WHERE o.status = 'void';
DELETE FROM sessions, tokens USING sessions JOIN tokens ON tokens.session_id = sessions.id WHERE sessions.expired = 1;
DELETE FROM events FORCE INDEX (idx_created) WHERE created < '2021-01-01' ORDER BY created LIMIT 1000;
DELETE FROM `order items` WHERE note = 'it''s old';
ANALYZE NO_WRITE_TO_BINLOG TABLE orders;
ANALYZE TABLE orders UPDATE HISTOGRAM ON status, region WITH 16 BUCKETS;

-- Refresh the daily totals row by row: REPLACE deletes a row with the same key first.
REPLACE INTO daily_totals (order_day, total) VALUES ('2026-12-01', 10), ('2026-12-02', 12);
REPLACE INTO archive.daily_totals SELECT order_day, SUM(amount) FROM orders GROUP BY order_day;
UPDATE orders o JOIN refunds r ON r.order_id = o.id SET `o`.`refunded` = 1, o.note = 'it''s refunded' WHERE r.state = 'done';
