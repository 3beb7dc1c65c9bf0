SELECT s.venue_state,
       LISTAGG(DISTINCT s.venue_city, ', ') WITHIN GROUP (ORDER BY s.venue_city) AS cities,
       APPROXIMATE COUNT(DISTINCT s.buyer_id) AS approx_buyers,
       SUM(s.price_paid) AS gross,
       MEDIAN(s.price_paid) AS median_price
FROM tickit.sales_enriched AS s
WHERE s.sale_time >= DATEADD(month, -6, GETDATE())
GROUP BY s.venue_state
ORDER BY gross DESC;
