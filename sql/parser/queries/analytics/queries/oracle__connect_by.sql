SELECT LEVEL AS depth,
       LPAD(' ', 2 * (LEVEL - 1)) || e.last_name AS org_chart,
       e.employee_id,
       CONNECT_BY_ROOT e.last_name AS top_manager,
       SYS_CONNECT_BY_PATH(e.last_name, '/') AS path,
       CONNECT_BY_ISLEAF AS is_leaf
FROM hr.employees e
WHERE e.department_id IS NOT NULL
START WITH e.manager_id IS NULL
CONNECT BY NOCYCLE PRIOR e.employee_id = e.manager_id
ORDER SIBLINGS BY e.last_name;
