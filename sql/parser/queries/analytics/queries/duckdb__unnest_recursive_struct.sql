WITH exploded AS (
    SELECT o.order_id, unnest(o.line_items, recursive := true)
    FROM orders AS o
)
SELECT order_id, sku, sum(qty) AS units, sum(qty * price) AS revenue
FROM exploded
GROUP BY order_id, sku
HAVING sum(qty) > 0
ORDER BY revenue DESC NULLS LAST;
