SELECT raw:order_id::bigint AS order_id,
       raw:customer.address.city::string AS city,
       raw:items[0].sku AS first_sku,
       raw:`total-amount`::decimal(12, 2) AS total_amount,
       try_cast(raw:created_at AS timestamp) AS created_at
FROM bronze.orders_raw
WHERE raw:status::string = 'shipped'
  AND _ingest_date >= current_date() - INTERVAL 2 DAYS;
