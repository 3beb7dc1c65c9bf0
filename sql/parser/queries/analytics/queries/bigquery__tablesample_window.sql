SELECT store_id,
       sale_date,
       amount,
       AVG(amount) OVER w AS moving_avg,
       PERCENT_RANK() OVER (PARTITION BY store_id ORDER BY amount) AS amount_rank
FROM `acme-prod.sales.daily` TABLESAMPLE SYSTEM (10 PERCENT)
WINDOW w AS (PARTITION BY store_id ORDER BY UNIX_DATE(sale_date) RANGE BETWEEN 6 PRECEDING AND CURRENT ROW);
