SELECT o.order_id,
       o.payload:customer.id::NUMBER AS customer_id,
       o.payload:shipping.address.country::STRING AS ship_country,
       item.index AS line_number,
       item.value:sku::STRING AS sku,
       item.value:qty::INT AS quantity,
       item.value:price::NUMBER(12, 2) AS unit_price,
       promo.value::STRING AS promo_code
FROM raw.shop.orders AS o,
     LATERAL FLATTEN(input => o.payload:items) AS item,
     LATERAL FLATTEN(input => o.payload:promotions, outer => TRUE) AS promo
WHERE o.payload:status::STRING = 'completed'
  AND o.ingested_at > '2024-06-01'::TIMESTAMP_NTZ;
