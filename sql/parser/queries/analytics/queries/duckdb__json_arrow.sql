SELECT r.payload ->> '$.customer.id' AS customer_id,
       r.payload -> '$.items' AS items_json,
       json_array_length(r.payload -> '$.items') AS item_count,
       (r.payload ->> '$.total')::DECIMAL(12, 2) AS total,
       strftime(r.received_at, '%Y-%m') AS month
FROM read_json_auto('landing/orders/*.json') AS r
WHERE json_extract_string(r.payload, '$.status') = 'paid';
