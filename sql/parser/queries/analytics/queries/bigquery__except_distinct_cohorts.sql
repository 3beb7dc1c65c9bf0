WITH january AS (
    SELECT DISTINCT user_id
    FROM `acme-prod.app.logins`
    WHERE login_date BETWEEN '2024-01-01' AND '2024-01-31'
),
february AS (
    SELECT DISTINCT user_id
    FROM `acme-prod.app.logins`
    WHERE login_date BETWEEN '2024-02-01' AND '2024-02-29'
)
SELECT 'churned' AS cohort, COUNT(*) AS users
FROM (SELECT user_id FROM january EXCEPT DISTINCT SELECT user_id FROM february)
UNION ALL
SELECT 'retained', COUNT(*)
FROM (SELECT user_id FROM january INTERSECT DISTINCT SELECT user_id FROM february);
