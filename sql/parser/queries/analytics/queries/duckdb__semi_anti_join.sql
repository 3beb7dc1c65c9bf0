SELECT c.customer_id, c.email, 'active' AS state
FROM customers AS c
SEMI JOIN orders AS o ON o.customer_id = c.customer_id AND o.created_at >= DATE '2024-01-01'
UNION ALL BY NAME
SELECT c.customer_id, 'dormant' AS state, c.email
FROM customers AS c
ANTI JOIN orders AS o ON o.customer_id = c.customer_id;
