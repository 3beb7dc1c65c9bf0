SELECT q.query_id,
       pos + 1 AS result_rank,
       clicked_doc,
       q.search_date
FROM search.queries q
LATERAL VIEW posexplode(q.clicked_docs) clicks AS pos, clicked_doc
WHERE q.search_date = '2024-06-01'
  AND q.result_count > 0;
