SELECT t.team_id,
       LISTAGG(DISTINCT t.member_name, ', ') WITHIN GROUP (ORDER BY t.member_name) AS members,
       ARRAY_AGG(t.member_id) WITHIN GROUP (ORDER BY t.joined_at) AS member_ids,
       COUNT_IF(t.is_admin) AS admins,
       MEDIAN(t.tenure_days) AS median_tenure,
       APPROX_COUNT_DISTINCT(t.login_ip) AS distinct_ips
FROM people.team_members AS t
GROUP BY t.team_id
HAVING COUNT(*) > 1
ORDER BY t.team_id
LIMIT 100 OFFSET 0;
