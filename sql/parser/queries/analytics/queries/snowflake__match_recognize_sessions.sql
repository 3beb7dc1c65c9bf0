SELECT *
FROM web.page_views
MATCH_RECOGNIZE (
    PARTITION BY visitor_id
    ORDER BY viewed_at
    MEASURES
        MATCH_NUMBER() AS session_no,
        FIRST(landing.viewed_at) AS session_start,
        LAST(viewed_at) AS session_end,
        COUNT(*) AS pages
    ONE ROW PER MATCH
    AFTER MATCH SKIP PAST LAST ROW
    PATTERN (landing browse*)
    DEFINE
        browse AS DATEDIFF(minute, PREV(viewed_at), viewed_at) <= 30
) AS sessions
ORDER BY visitor_id, session_no;
