-- Head count and payroll under every manager, walking the reporting chain.
WITH RECURSIVE chain AS (
    SELECT e.employee_id,
           e.manager_id,
           e.full_name,
           1 AS depth,
           ARRAY[e.employee_id] AS path
    FROM hr.employees AS e
    WHERE e.manager_id IS NULL
    UNION ALL
    SELECT e.employee_id,
           e.manager_id,
           e.full_name,
           c.depth + 1,
           c.path || e.employee_id
    FROM hr.employees AS e
    JOIN chain AS c ON e.manager_id = c.employee_id
    WHERE NOT e.employee_id = ANY (c.path)
)
SELECT c.employee_id,
       c.full_name,
       c.depth,
       COUNT(*) FILTER (WHERE r.depth > c.depth) AS reports_below,
       SUM(s.annual_salary) AS payroll_below
FROM chain AS c
LEFT JOIN chain AS r ON c.employee_id = ANY (r.path)
LEFT JOIN hr.salaries AS s ON s.employee_id = r.employee_id AND s.valid_to IS NULL
GROUP BY c.employee_id, c.full_name, c.depth
ORDER BY c.depth, payroll_below DESC NULLS LAST;
