-- Order totals with VAT, banded by size.
SELECT order_id,
       CAST(amount AS DECIMAL(12, 2)) * @@vat_rate AS gross_amount,
       CASE WHEN amount > 100 THEN 'large' ELSE 'small' END AS size_band,
       COALESCE(discount, 0) AS discount
FROM __ref('stg_sales__orders')
