WITH source AS (
    SELECT * FROM __source('shop', 'customers')
),
renamed AS (
    SELECT id AS customer_id, first_name, last_name, email, created_at
    FROM source
    WHERE email IS NOT NULL
)
SELECT * FROM renamed
