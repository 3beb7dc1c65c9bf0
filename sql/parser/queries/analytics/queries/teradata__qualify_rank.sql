SELECT c.cust_id,
       c.region_cd,
       SUM(t.txn_amt) AS total_spend,
       RANK() OVER (PARTITION BY c.region_cd ORDER BY SUM(t.txn_amt) DESC) AS region_rank
FROM retail.customer c
INNER JOIN retail.transactions t ON t.cust_id = c.cust_id
WHERE t.txn_dt BETWEEN DATE '2024-01-01' AND DATE '2024-06-30'
GROUP BY c.cust_id, c.region_cd
QUALIFY region_rank <= 10
ORDER BY c.region_cd, region_rank;
