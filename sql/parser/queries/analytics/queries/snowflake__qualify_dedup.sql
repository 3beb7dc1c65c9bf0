SELECT c.customer_id,
       c.email,
       c.updated_at,
       c.source_system
FROM raw.crm.customers_changes AS c
WHERE c._loaded_at >= DATEADD(day, -3, CURRENT_TIMESTAMP())
QUALIFY ROW_NUMBER() OVER (PARTITION BY c.customer_id ORDER BY c.updated_at DESC, c._loaded_at DESC) = 1;
