SELECT account_id,
       txn_ts,
       amount,
       sum(amount) OVER (PARTITION BY account_id ORDER BY unix_timestamp(txn_ts)
                         RANGE BETWEEN 86400 PRECEDING AND CURRENT ROW) AS amount_24h,
       count(*) OVER (PARTITION BY account_id ORDER BY txn_ts
                      ROWS BETWEEN 9 PRECEDING AND CURRENT ROW) AS txns_last_10,
       ntile(4) OVER (PARTITION BY account_id ORDER BY amount) AS amount_quartile,
       dense_rank() OVER (ORDER BY amount DESC) AS global_rank
FROM finance.transactions
WHERE txn_ts >= timestamp '2024-01-01 00:00:00';
