-- Order totals: VAT applied, orders banded by size, a missing discount is 0.
WITH __ref__stg_sales__orders AS (
  SELECT 1 AS order_id, 10 AS customer_id, 'Ada' AS customer_name,
         CAST(50.00 AS DECIMAL(12, 2)) AS amount, CAST(NULL AS INTEGER) AS discount
  UNION ALL
  SELECT 2, 11, 'Bo', CAST(200.00 AS DECIMAL(12, 2)), 5
),
__expected__fct_sales__order_totals AS (
  SELECT 1 AS order_id, 60.00 AS gross_amount, 'small' AS size_band, 0 AS discount
  UNION ALL
  SELECT 2 AS order_id, 240.00 AS gross_amount, 'large' AS size_band, 5 AS discount
)
SELECT 1
