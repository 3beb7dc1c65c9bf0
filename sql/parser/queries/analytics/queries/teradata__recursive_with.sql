WITH RECURSIVE parts_tree (part_id, parent_id, qty, lvl) AS (
    SELECT part_id, parent_id, qty, 1
    FROM mfg.bill_of_materials
    WHERE parent_id = 'BIKE-100'
    UNION ALL
    SELECT b.part_id, b.parent_id, b.qty * t.qty, t.lvl + 1
    FROM mfg.bill_of_materials b
    INNER JOIN parts_tree t ON b.parent_id = t.part_id
    WHERE t.lvl < 10
)
SELECT part_id, SUM(qty) AS total_qty, MAX(lvl) AS max_depth
FROM parts_tree
GROUP BY part_id
ORDER BY total_qty DESC;
