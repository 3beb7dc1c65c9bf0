SELECT cur.customer_id,
       cur.tier AS tier_now,
       prev.tier AS tier_before
FROM lake.customers cur
JOIN lake.customers VERSION AS OF 41 prev
  ON prev.customer_id = cur.customer_id
WHERE cur.tier <> prev.tier;
