SELECT o.store_id,
       o.order_date,
       SUM(o.amount) AS daily_revenue,
       SUM(SUM(o.amount)) OVER (PARTITION BY o.store_id ORDER BY o.order_date
                                ROWS BETWEEN 6 PRECEDING AND CURRENT ROW) AS revenue_7_rows,
       AVG(SUM(o.amount)) OVER (PARTITION BY o.store_id ORDER BY o.order_date
                                RANGE BETWEEN INTERVAL '27 days' PRECEDING AND CURRENT ROW) AS avg_28_days,
       SUM(SUM(o.amount)) OVER (PARTITION BY o.store_id, date_trunc('month', o.order_date)
                                ORDER BY o.order_date
                                ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS month_to_date,
       LAG(SUM(o.amount), 7) OVER (PARTITION BY o.store_id ORDER BY o.order_date) AS same_day_last_week,
       FIRST_VALUE(o.order_date) OVER (PARTITION BY o.store_id ORDER BY o.order_date
                                       ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS first_sale
FROM sales.orders AS o
WHERE o.order_date >= CURRENT_DATE - INTERVAL '1 year'
  AND o.status <> 'cancelled'
GROUP BY o.store_id, o.order_date
ORDER BY o.store_id, o.order_date;
