MODEL (
  materialized table,
  contract enforced,
  columns (
    order_id (type BIGINT),
    amount (type DECIMAL(12, 2))
  ),
  audits [not_null(column order_id)]
);
-- Orders sold without a discount.
-- Planted fault (README.md): "= NULL" is never true, so this model returns no
-- rows; and no unit test targets the model.
WITH orders AS (
  SELECT * FROM __ref('sales__stg__orders')
),
final AS (
  SELECT
    CAST(order_id AS BIGINT) AS order_id,
    CAST(amount AS DECIMAL(12, 2)) AS amount
  FROM orders
  WHERE discount = NULL
)
SELECT order_id, amount FROM final
