SELECT now_t.sku,
       now_t.stock_level,
       before_t.stock_level AS stock_level_1h_ago
FROM `acme-prod.inventory.stock` AS now_t
LEFT JOIN `acme-prod.inventory.stock` AS before_t
    FOR SYSTEM_TIME AS OF TIMESTAMP_SUB(CURRENT_TIMESTAMP(), INTERVAL 1 HOUR)
  ON before_t.sku = now_t.sku
WHERE now_t.stock_level IS DISTINCT FROM before_t.stock_level;
