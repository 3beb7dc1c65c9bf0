WITH
    JSONExtractString(payload, 'country') AS country,
    JSONExtract(payload, 'amount', 'Float64') AS amount
SELECT
    country,
    round(sum(amount), 2) AS revenue,
    groupArray(10)(order_id) AS sample_orders,
    if(revenue > 1000, 'big', 'small') AS tier
FROM shop.orders_raw
WHERE JSONHas(payload, 'amount') AND created_at > today() - 30
GROUP BY country
ORDER BY revenue DESC;
