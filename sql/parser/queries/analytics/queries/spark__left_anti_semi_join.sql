SELECT u.user_id, u.signup_date, 'converted' AS status
FROM app.users u
LEFT SEMI JOIN app.purchases p ON p.user_id = u.user_id
UNION ALL
SELECT u.user_id, u.signup_date, 'not_converted'
FROM app.users u
LEFT ANTI JOIN app.purchases p ON p.user_id = u.user_id;
