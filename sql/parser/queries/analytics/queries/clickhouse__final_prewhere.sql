SELECT
    account_id,
    argMax(plan, updated_at) AS current_plan,
    sum(seats) AS total_seats,
    max(updated_at) AS last_update
FROM billing.accounts FINAL
SAMPLE 1 / 10
PREWHERE region = 'eu'
WHERE is_deleted = 0
GROUP BY account_id
HAVING total_seats > 0;
