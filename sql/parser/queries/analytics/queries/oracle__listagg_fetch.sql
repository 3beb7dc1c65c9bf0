SELECT d.department_name,
       LISTAGG(e.last_name, '; ') WITHIN GROUP (ORDER BY e.hire_date) AS staff,
       COUNT(*) AS headcount,
       ROUND(AVG(e.salary), 2) AS avg_salary,
       TO_CHAR(MIN(e.hire_date), 'YYYY-MM-DD') AS first_hire
FROM hr.departments d
JOIN hr.employees e ON e.department_id = d.department_id
WHERE e.hire_date > ADD_MONTHS(TRUNC(SYSDATE), -120)
GROUP BY d.department_name
ORDER BY headcount DESC
FETCH FIRST 5 ROWS WITH TIES;
