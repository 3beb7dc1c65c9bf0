-- Nightly order cleanup: late updates, archiving and purges.
UPDATE orders SET status = 'shipped', shipped_at = now() WHERE id IN (SELECT order_id FROM shipments WHERE day = current_date);
UPDATE orders AS o SET total = s.amount FROM order_sums s WHERE o.id = s.order_id RETURNING o.id, o.total;
UPDATE ONLY customers SET "lastSeen" = NULL WHERE last_login < now() - interval '2 years';
WITH stale AS (SELECT id FROM sessions WHERE expires_at < now())
DELETE FROM sessions WHERE id IN (SELECT id FROM stale);
DELETE FROM order_lines l USING orders o WHERE l.order_id = o.id AND o.status = 'cancelled' RETURNING l.id;
DELETE FROM ONLY audit_log WHERE logged_at < '2020-01-01';
DELETE FROM prices p USING (VALUES (1, 'EUR'), (2, 'USD')) AS gone(id, currency) WHERE p.id = gone.id;
ANALYZE VERBOSE orders (status, shipped_at);
UPDATE shipments SET "destination".city = 'Oslo', destination."zipCode" = '0150' WHERE id = 7;
