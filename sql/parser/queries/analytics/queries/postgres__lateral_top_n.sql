SELECT c.customer_id,
       c.segment,
       top_orders.order_id,
       top_orders.total_amount,
       top_orders.rn,
       tickets.last_ticket_at
FROM crm.customers AS c
CROSS JOIN LATERAL (
    SELECT o.order_id,
           o.total_amount,
           row_number() OVER (ORDER BY o.total_amount DESC) AS rn
    FROM sales.orders AS o
    WHERE o.customer_id = c.customer_id
    ORDER BY o.total_amount DESC
    LIMIT 3
) AS top_orders
LEFT JOIN LATERAL (
    SELECT max(t.created_at) AS last_ticket_at
    FROM support.tickets AS t
    WHERE t.customer_id = c.customer_id
) AS tickets ON true
WHERE c.is_active
ORDER BY c.customer_id, top_orders.rn;
