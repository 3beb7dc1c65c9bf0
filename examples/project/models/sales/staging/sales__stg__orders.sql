MODEL (
  materialized table,
  contract enforced,
  columns (
    order_id (type BIGINT),
    customer_id (type BIGINT),
    customer_name (type TEXT),
    amount (type DECIMAL(12, 2)),
    discount (type DECIMAL(12, 2))
  ),
  audits [not_null(column order_id), unique(column order_id)]
);
-- Orders with their customer, one row per order; cancelled orders are left out.
WITH orders AS (
  SELECT * FROM __source('raw.orders')
),
customers AS (
  SELECT * FROM __source('raw.customers')
),
final AS (
  SELECT
    CAST(o.order_id AS BIGINT) AS order_id,
    CAST(o.customer_id AS BIGINT) AS customer_id,
    CAST(c.name AS TEXT) AS customer_name,
    CAST(o.amount AS DECIMAL(12, 2)) AS amount,
    CAST(o.discount AS DECIMAL(12, 2)) AS discount
  FROM orders AS o
  LEFT JOIN customers AS c ON c.customer_id = o.customer_id
  WHERE o.status <> 'cancelled'
)
SELECT order_id, customer_id, customer_name, amount, discount FROM final
