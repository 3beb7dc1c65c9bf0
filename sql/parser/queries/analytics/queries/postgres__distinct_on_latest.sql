SELECT DISTINCT ON (s.account_id)
       s.account_id,
       s.plan_code,
       s.started_at,
       s.mrr_cents / 100.0 AS mrr,
       age(now(), s.started_at) AS tenure
FROM billing.subscriptions AS s
WHERE s.status IN ('active', 'past_due')
ORDER BY s.account_id, s.started_at DESC;
