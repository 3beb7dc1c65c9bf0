SELECT d.department_id,
       d.department_name,
       NVL(e.last_name, '(vacant)') AS employee,
       DECODE(e.job_id, 'SA_REP', 'Sales', 'IT_PROG', 'Engineering', 'Other') AS job_family,
       NVL2(e.commission_pct, e.salary * e.commission_pct, 0) AS commission
FROM hr.departments d, hr.employees e, hr.locations l
WHERE d.department_id = e.department_id (+)
  AND d.location_id = l.location_id
  AND l.country_id = 'US'
ORDER BY d.department_id;
