SELECT user_id,
       arg_max(plan, changed_at) AS current_plan,
       max(changed_at) AS last_change,
       count(*) FILTER (WHERE plan = 'pro') AS pro_periods,
       list(DISTINCT plan ORDER BY plan) AS plans_seen
FROM plan_changes
GROUP BY user_id
QUALIFY row_number() OVER (ORDER BY max(changed_at) DESC) <= 100;
