SELECT account_id,
       txn_date,
       amount,
       SUM(amount) OVER (PARTITION BY account_id ORDER BY txn_date
                         RANGE BETWEEN INTERVAL '30' DAY PRECEDING AND CURRENT ROW) AS amount_30d,
       EXTRACT(MONTH FROM txn_date) AS txn_month,
       CAST(amount AS NUMBER(12, 2)) AS amount_rounded
FROM finance.transactions
WHERE txn_date >= SYSDATE - INTERVAL '1' YEAR;
