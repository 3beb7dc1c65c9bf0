SELECT cur.account_id,
       cur.balance AS balance_now,
       prev.balance AS balance_yesterday,
       cur.balance - prev.balance AS change
FROM finance.ledger.balances AS cur
JOIN finance.ledger.balances AT(TIMESTAMP => DATEADD(hour, -24, CURRENT_TIMESTAMP())::TIMESTAMP_LTZ) AS prev
  ON prev.account_id = cur.account_id
WHERE cur.balance <> prev.balance
UNION ALL
SELECT b.account_id, b.balance, NULL, NULL
FROM finance.ledger.balances BEFORE(STATEMENT => '01b2c3d4-0000-1111-0000-00000000abcd') AS b
WHERE b.account_id NOT IN (SELECT account_id FROM finance.ledger.balances);
