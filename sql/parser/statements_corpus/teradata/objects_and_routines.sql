CREATE VIEW retail.v_orders AS LOCKING ROW FOR ACCESS SELECT * FROM retail.orders;

REPLACE VIEW retail.v_orders AS SELECT 1 AS a;
