SELECT employee_id,
       department_id,
       salary,
       RANK() OVER w AS salary_rank,
       salary - AVG(salary) OVER w_all AS diff_from_avg,
       CUME_DIST() OVER w AS cume,
       SUM(salary) OVER (w ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS running_payroll
FROM hr.employees
WINDOW w AS (PARTITION BY department_id ORDER BY salary DESC),
       w_all AS (PARTITION BY department_id)
ORDER BY department_id, salary_rank;
