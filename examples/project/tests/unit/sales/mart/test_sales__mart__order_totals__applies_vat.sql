TEST (name "sales__mart__order_totals__applies_vat");
-- VAT is applied to the amount, a missing discount is 0, and an order with a
-- discount is in the discounted band. The model sales__stg__orders is mocked
-- by __ref__sales__stg__orders.
WITH __ref__sales__stg__orders AS (
  SELECT 1 AS order_id, 10 AS customer_id, 'Ada' AS customer_name,
         CAST(50.00 AS DECIMAL(12, 2)) AS amount, CAST(NULL AS DECIMAL(12, 2)) AS discount
  UNION ALL
  SELECT 2 AS order_id, 11 AS customer_id, 'Bo' AS customer_name, 200.00 AS amount, 5.00 AS discount
),
__expected__sales__mart__order_totals AS (
  SELECT 1 AS order_id, 60.00 AS gross_amount, 'full price' AS price_band, 0.00 AS discount
  UNION ALL
  SELECT 2 AS order_id, 240.00 AS gross_amount, 'discounted' AS price_band, 5.00 AS discount
)
SELECT 1
