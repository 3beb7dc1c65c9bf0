SELECT s.session_id,
       step,
       step_index + 1 AS step_number,
       LEAD(step) OVER (PARTITION BY s.session_id ORDER BY step_index) AS next_step
FROM `acme-prod.web.sessions` AS s,
     UNNEST(s.page_path) AS step WITH OFFSET AS step_index
WHERE s.session_date >= DATE_SUB(CURRENT_DATE(), INTERVAL 14 DAY)
  AND step_index < 10;
