WITH web AS (
    SELECT order_id, 'web' AS channel FROM __ref('stg_orders') WHERE status = 'web'
),
store AS (
    SELECT order_id, 'store' AS channel, 1 AS weight FROM __ref('stg_orders') WHERE status = 'store'
)
SELECT * FROM web
UNION
SELECT order_id, channel FROM store
