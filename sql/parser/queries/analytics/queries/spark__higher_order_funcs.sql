SELECT id,
       transform(scores, s -> s * 10) AS scaled,
       filter(scores, s -> s IS NOT NULL AND s > 0) AS positive,
       aggregate(scores, 0, (acc, s) -> acc + s) AS total,
       exists(scores, s -> s > 90) AS has_top_score,
       get_json_object(profile, '$.address.city') AS city,
       from_json(profile, 'struct<name:string,age:int>').name AS name,
       array_join(array_distinct(tags), '|') AS tag_list,
       element_at(scores, -1) AS last_score
FROM school.exam_results
WHERE size(scores) > 0;
