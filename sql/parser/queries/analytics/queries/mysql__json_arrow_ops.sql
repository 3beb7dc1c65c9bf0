SELECT p.id,
       p.attributes->'$.color' AS color_json,
       p.attributes->>'$.size' AS size,
       JSON_EXTRACT(p.attributes, '$.dimensions.width') AS width,
       JSON_UNQUOTE(JSON_EXTRACT(p.attributes, '$.brand')) AS brand,
       CAST(p.attributes->>'$.weight_g' AS UNSIGNED) AS weight_g
FROM catalog.products AS p
WHERE JSON_CONTAINS(p.attributes->'$.tags', '"outdoor"')
  AND p.attributes->>'$.status' = 'active'
ORDER BY p.id
LIMIT 50;
