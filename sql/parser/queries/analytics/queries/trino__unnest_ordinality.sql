SELECT o.order_id,
       li.sku,
       li.quantity,
       li.ordinal AS line_number
FROM hive.sales.orders AS o
CROSS JOIN UNNEST(o.line_items) WITH ORDINALITY AS li (sku, quantity, ordinal)
WHERE o.order_date >= DATE '2024-01-01'
  AND cardinality(o.line_items) > 1;
