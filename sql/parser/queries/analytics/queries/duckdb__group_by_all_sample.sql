WITH sampled AS (
    SELECT *
    FROM orders
    USING SAMPLE 10 PERCENT (bernoulli)
)
SELECT date_trunc('week', o.created_at) AS week,
       o.country,
       count(DISTINCT o.customer_id) AS customers,
       sum(o.amount) AS revenue,
       approx_quantile(o.amount, 0.5) AS median_amount
FROM sampled AS o
GROUP BY ALL
ORDER BY ALL;
