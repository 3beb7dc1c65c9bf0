-- Reporting database with its views, created by the migration tool.
CREATE DATABASE IF NOT EXISTS reporting CHARACTER SET utf8mb4 COLLATE utf8mb4_0900_ai_ci;

CREATE ALGORITHM = MERGE DEFINER = `report`@`%` SQL SECURITY INVOKER VIEW reporting.open_orders AS
SELECT o.id, o.customer_id, o.total
FROM shop.orders AS o
WHERE o.state = 'open';

CREATE OR REPLACE VIEW reporting.customer_totals (customer_id, total) AS
SELECT customer_id, SUM(total)
FROM shop.orders
GROUP BY customer_id;
