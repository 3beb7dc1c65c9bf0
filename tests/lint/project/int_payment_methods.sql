WITH payments AS (
    SELECT * FROM __ref('stg_payments')
)
SELECT order_id, SUM(amount) AS paid
FROM payments
WHERE method NOT IN ('gift_card', NULL)
GROUP BY order_id
