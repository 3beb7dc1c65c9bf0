SELECT store_id,
       count_if(is_return) AS returns,
       sum(amount) FILTER (WHERE NOT is_return) AS gross_sales,
       array_sort(collect_set(payment_method)) AS payment_methods,
       percentile_approx(amount, array(0.5, 0.9)) AS amount_quantiles,
       max_by(cashier_id, amount) AS top_cashier,
       date_format(max(sold_at), 'yyyy-MM-dd HH:mm') AS last_sale
FROM retail.gold.sales
WHERE sold_at BETWEEN '2024-01-01' AND '2024-03-31'
GROUP BY store_id
ORDER BY gross_sales DESC
LIMIT 25;
