SELECT v.landing_page,
       count(*) AS visits,
       count(*) FILTER (WHERE v.added_to_cart) AS carts,
       count(*) FILTER (WHERE v.purchased) AS purchases,
       round(100.0 * count(*) FILTER (WHERE v.purchased) / NULLIF(count(*), 0), 2) AS conversion_pct
FROM web.visits AS v TABLESAMPLE SYSTEM (5) REPEATABLE (42)
WHERE v.visited_at::date >= CURRENT_DATE - 30
GROUP BY v.landing_page
HAVING count(*) >= 50
ORDER BY conversion_pct DESC;
