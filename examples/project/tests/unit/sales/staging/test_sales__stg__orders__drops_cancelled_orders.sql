TEST (name "sales__stg__orders__drops_cancelled_orders");
-- A cancelled order is left out; an order keeps its customer's name, NULL when
-- the customer is unknown. The sources raw.orders and raw.customers are
-- mocked by __source__raw__orders and __source__raw__customers.
WITH __source__raw__orders AS (
  SELECT 1 AS order_id, 10 AS customer_id, 50.00 AS amount, CAST(NULL AS DECIMAL(12, 2)) AS discount, 'open' AS status
  UNION ALL
  SELECT 2 AS order_id, 11 AS customer_id, 200.00 AS amount, 5.00 AS discount, 'shipped' AS status
  UNION ALL
  SELECT 3 AS order_id, 10 AS customer_id, 70.00 AS amount, NULL AS discount, 'cancelled' AS status
  UNION ALL
  SELECT 4 AS order_id, 12 AS customer_id, 30.00 AS amount, NULL AS discount, 'open' AS status
),
__source__raw__customers AS (
  SELECT 10 AS customer_id, 'Ada' AS name
  UNION ALL
  SELECT 11 AS customer_id, 'Bo' AS name
),
__expected__sales__stg__orders AS (
  SELECT 1 AS order_id, 10 AS customer_id, 'Ada' AS customer_name, 50.00 AS amount, CAST(NULL AS DECIMAL(12, 2)) AS discount
  UNION ALL
  SELECT 2 AS order_id, 11 AS customer_id, 'Bo' AS customer_name, 200.00 AS amount, 5.00 AS discount
  UNION ALL
  SELECT 4 AS order_id, 12 AS customer_id, NULL AS customer_name, 30.00 AS amount, NULL AS discount
)
SELECT 1
