(SELECT 'web' AS channel, order_id, total FROM web_orders WHERE total > 500)
UNION ALL
(SELECT 'store', order_id, total FROM store_orders WHERE total > 500)
ORDER BY total DESC
OFFSET 10 ROWS
FETCH FIRST 25 ROWS ONLY;
