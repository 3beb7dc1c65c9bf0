SELECT t.trade_id,
       t.symbol,
       t.traded_at,
       t.price AS trade_price,
       q.bid,
       q.ask,
       t.price - (q.bid + q.ask) / 2 AS slippage
FROM markets.trades AS t
ASOF JOIN markets.quotes AS q
    MATCH_CONDITION (t.traded_at >= q.quoted_at)
    ON t.symbol = q.symbol
WHERE t.traded_at::DATE = '2024-03-15';
