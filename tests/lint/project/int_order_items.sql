WITH items AS (
    SELECT * FROM __ref('stg_order_items')
),
products AS (
    SELECT * FROM __ref('stg_products')
)
SELECT items.order_id, items.product_id, products.price * items.quantity AS line_total
FROM items
JOIN products ON (items.product_id = products.product_id)
