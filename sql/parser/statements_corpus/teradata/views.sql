-- Access-lock views over the base tables, as the load jobs expect them.
REPLACE VIEW sales_v.orders AS
LOCKING ROW FOR ACCESS
SELECT order_id, order_date, amount FROM sales_t.orders;

CREATE VIEW sales_v.customers AS
LOCKING ROW FOR ACCESS
SELECT customer_id, name FROM sales_t.customers;
