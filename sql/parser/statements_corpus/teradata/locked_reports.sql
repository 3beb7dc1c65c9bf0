-- Dirty reads for the dashboard queries.
LOCKING ROW FOR ACCESS SELECT region, SUM(amount) FROM sales.orders GROUP BY region;
LOCKING TABLE sales.orders FOR ACCESS
WITH recent AS (SELECT * FROM sales.orders WHERE order_date > CURRENT_DATE - 7)
SELECT COUNT(*) FROM recent;
UPDATE sales.orders SET status = 'late' WHERE ship_date IS NULL AND order_date < CURRENT_DATE - 30;
