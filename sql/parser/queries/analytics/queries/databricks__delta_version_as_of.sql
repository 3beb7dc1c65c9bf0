SELECT cur.product_id,
       cur.list_price AS price_now,
       old.list_price AS price_v12,
       cur.list_price - old.list_price AS delta
FROM main.catalog.products AS cur
JOIN main.catalog.products VERSION AS OF 12 AS old
  ON old.product_id = cur.product_id
LEFT JOIN main.catalog.products TIMESTAMP AS OF '2024-06-30 23:59:59' AS quarter_end
  ON quarter_end.product_id = cur.product_id
WHERE cur.list_price <> old.list_price;
