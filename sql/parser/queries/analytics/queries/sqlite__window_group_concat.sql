SELECT t.project_id,
       group_concat(t.title, '; ') AS open_titles,
       count(*) AS open_tasks,
       julianday('now') - julianday(min(t.created_at)) AS oldest_age_days,
       sum(count(*)) OVER (ORDER BY t.project_id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS running_tasks
FROM tasks AS t
WHERE t.status != 'done'
  AND t.created_at >= date('now', '-90 days')
GROUP BY t.project_id
ORDER BY open_tasks DESC
LIMIT 10;
