SELECT
    t.symbol,
    t.ts,
    t.volume,
    q.bid,
    q.ask,
    (q.ask - q.bid) / ((q.ask + q.bid) / 2) AS spread_ratio
FROM market.trades AS t
ASOF LEFT JOIN market.quotes AS q
    ON t.symbol = q.symbol AND t.ts >= q.ts
WHERE t.trade_date = today() - 1;
