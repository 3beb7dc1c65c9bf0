SELECT *
FROM stock_ticks
MATCH_RECOGNIZE (
    PARTITION BY symbol
    ORDER BY tick_time
    MEASURES
        STRT.tick_time AS start_time,
        LAST(DOWN.tick_time) AS bottom_time,
        LAST(UP.tick_time) AS end_time,
        LAST(UP.price) - STRT.price AS gain
    ONE ROW PER MATCH
    AFTER MATCH SKIP TO LAST UP
    PATTERN (STRT DOWN+ UP+)
    DEFINE
        DOWN AS DOWN.price < PREV(DOWN.price),
        UP AS UP.price > PREV(UP.price)
) mr
ORDER BY mr.symbol, mr.start_time;
