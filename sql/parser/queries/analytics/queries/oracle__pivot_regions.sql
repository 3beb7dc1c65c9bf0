SELECT *
FROM (
    SELECT channel, region, amount_sold
    FROM sh.sales_summary
    WHERE calendar_year = 2024
)
PIVOT (
    SUM(amount_sold) AS total
    FOR region IN ('EMEA' AS emea, 'AMER' AS amer, 'APAC' AS apac)
)
ORDER BY channel;
