SELECT o.id AS order_id,
       jt.sku,
       jt.qty,
       jt.price * jt.qty AS line_total
FROM shop.orders AS o,
     JSON_TABLE(o.items, '$[*]' COLUMNS (
         line_no FOR ORDINALITY,
         sku VARCHAR(32) PATH '$.sku',
         qty INT PATH '$.qty',
         price DECIMAL(10, 2) PATH '$.price'
     )) AS jt
WHERE o.created_at >= '2024-01-01';
