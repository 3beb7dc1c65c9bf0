SELECT LEVEL AS depth,
       account_code,
       parent_code,
       SYS_CONNECT_BY_PATH(account_code, ' > ') AS account_path,
       CONNECT_BY_ROOT account_code AS root_account
FROM finance.gl.chart_of_accounts
START WITH parent_code IS NULL
CONNECT BY PRIOR account_code = parent_code
ORDER BY account_path;
