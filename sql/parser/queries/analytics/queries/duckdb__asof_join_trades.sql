SELECT t.symbol,
       t.ts,
       t.shares * p.price AS notional,
       p.ts AS price_ts
FROM trades AS t
ASOF LEFT JOIN prices AS p
    ON t.symbol = p.symbol AND t.ts >= p.ts
WHERE t.ts >= TIMESTAMP '2024-05-01 09:30:00'
ORDER BY t.symbol, t.ts;
