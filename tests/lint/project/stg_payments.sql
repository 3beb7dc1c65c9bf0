WITH source AS (
    SELECT * FROM __source('shop', 'payments')
),
unused_audit AS (
    SELECT id, loaded_at FROM source
),
renamed AS (
    SELECT id AS payment_id, order_id, method, amount_cents / 100.0 AS amount
    FROM source
    WHERE method <> NULL
)
SELECT * FROM renamed
