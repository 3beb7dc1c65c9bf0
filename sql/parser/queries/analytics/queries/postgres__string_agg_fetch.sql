SELECT u.country_code,
       string_agg(DISTINCT u.city, ', ' ORDER BY u.city) AS cities,
       array_agg(u.user_id ORDER BY u.signup_at DESC) AS recent_users,
       count(*) AS signups,
       round(avg(extract(epoch FROM (u.first_order_at - u.signup_at)) / 3600)::numeric, 1) AS hours_to_first_order
FROM app.users AS u
WHERE u.signup_at >= date_trunc('quarter', CURRENT_DATE) - INTERVAL '3 months'
GROUP BY u.country_code
ORDER BY signups DESC
FETCH FIRST 10 ROWS ONLY;
