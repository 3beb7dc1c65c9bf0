SELECT o.order_id,
       CAST(o.order_ts AS DATE FORMAT 'YYYY-MM-DD') AS order_day,
       EXTRACT(MONTH FROM o.order_ts) AS order_month,
       ADD_MONTHS(o.order_ts, 1) AS renewal_ts,
       o.order_ts - INTERVAL '7' DAY AS one_week_before,
       CASE WHEN o.total_amt > 1000 THEN 'large' ELSE 'regular' END AS size_band
FROM sales.orders o
WHERE o.order_ts >= CURRENT_TIMESTAMP - INTERVAL '30' DAY;
