WITH source AS (
    SELECT * FROM __source('shop', 'orders')
),
renamed AS (
    SELECT
        id AS order_id,
        customer_id,
        CAST(ordered_at AS DATE) AS order_date,
        status,
        amount_cents / 100.0 AS amount
    FROM source
)
SELECT * FROM renamed
