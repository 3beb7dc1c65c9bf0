MODEL (
  materialized table,
  contract enforced,
  columns (
    order_id (type BIGINT),
    gross_amount (type DECIMAL(12, 2)),
    price_band (type TEXT),
    discount (type DECIMAL(12, 2))
  ),
  audits [not_null(column order_id)]
);
-- Order totals with VAT; an order with a discount is in the discounted band.
WITH orders AS (
  SELECT * FROM __ref('sales__stg__orders')
),
final AS (
  SELECT
    CAST(order_id AS BIGINT) AS order_id,
    CAST(amount * @@vat_rate AS DECIMAL(12, 2)) AS gross_amount,
    CAST(CASE WHEN COALESCE(discount, 0) > 0 THEN 'discounted' ELSE 'full price' END AS TEXT) AS price_band,
    CAST(COALESCE(discount, 0) AS DECIMAL(12, 2)) AS discount
  FROM orders
)
SELECT order_id, gross_amount, price_band, discount FROM final
