SELECT region,
       product_family,
       approx_percentile(order_value, 0.5) AS median_value,
       approx_percentile(order_value, ARRAY[0.9, 0.99]) AS tail_values,
       approx_distinct(customer_id) AS customers,
       grouping(region, product_family) AS grp
FROM iceberg.analytics.orders
WHERE order_ts >= date_add('day', -90, current_date)
GROUP BY GROUPING SETS ((region, product_family), (region), ())
ORDER BY grp, region, product_family;
