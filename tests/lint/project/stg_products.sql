SELECT id AS product_id, name, category, price_cents / 100.0 AS price
FROM __source('shop', 'products')
LIMIT 1000
