SELECT c.id,
       c.email,
       (SELECT MAX(o.created_at) FROM shop.orders AS o WHERE o.customer_id = c.id) AS last_order_at
FROM crm.customers AS c
WHERE EXISTS (
        SELECT 1 FROM shop.orders AS o
        WHERE o.customer_id = c.id AND o.total > 100
      )
  AND NOT EXISTS (
        SELECT 1 FROM shop.refunds AS r
        WHERE r.customer_id = c.id
      )
  AND c.country IN (SELECT code FROM geo.countries WHERE region = 'EU')
ORDER BY last_order_at DESC;
