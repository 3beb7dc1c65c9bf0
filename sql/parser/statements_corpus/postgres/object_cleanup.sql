-- Removing the objects of a retired reporting module.
DROP TRIGGER IF EXISTS orders_audit ON orders CASCADE;
DROP INDEX CONCURRENTLY IF EXISTS idx_orders_legacy;
DROP INDEX reporting.idx_daily_totals;
DROP MATERIALIZED VIEW IF EXISTS reporting.daily_totals;
DROP VIEW IF EXISTS reporting."Monthly Totals";
DROP TYPE IF EXISTS reporting.period_kind CASCADE;
