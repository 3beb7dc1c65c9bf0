SELECT a.article_id,
       t.tag,
       t.position,
       COUNT(*) OVER (PARTITION BY t.tag) AS articles_with_tag
FROM content.articles AS a
CROSS JOIN LATERAL unnest(a.tags) WITH ORDINALITY AS t(tag, position)
WHERE a.published_at BETWEEN DATE '2024-01-01' AND DATE '2024-12-31'
  AND t.position <= 3
ORDER BY articles_with_tag DESC, a.article_id, t.position;
