SELECT TOP 20
       u.user_id,
       NVL(u.display_name, u.email) AS name,
       DATEDIFF(day, u.created_at, SYSDATE) AS account_age_days,
       COUNT(DISTINCT s.session_id) AS sessions,
       SUM(CASE WHEN s.is_mobile THEN 1 ELSE 0 END)::FLOAT / NULLIF(COUNT(*), 0) AS mobile_share
FROM app.users u
LEFT JOIN app.sessions s ON s.user_id = u.user_id
WHERE u.status = 'active'
GROUP BY u.user_id, u.display_name, u.email, u.created_at
ORDER BY sessions DESC;
