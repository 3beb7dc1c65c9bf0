SELECT acct_id,
       stmt_dt,
       balance_amt,
       AVG(balance_amt) OVER (PARTITION BY acct_id ORDER BY stmt_dt ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) AS avg_3m,
       MAX(balance_amt) OVER (PARTITION BY acct_id) AS peak_balance
FROM finance.monthly_statements
WHERE stmt_dt >= ADD_MONTHS(CURRENT_DATE, -24)
SAMPLE 0.05;
