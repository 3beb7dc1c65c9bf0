SELECT CAST(amount AS DECIMAL(12, 2)) * 1.2 AS gross_amount,
       CASE WHEN amount > 100 THEN 'large' ELSE 'small' END AS size_band,
       COALESCE(discount, 0) AS discount
