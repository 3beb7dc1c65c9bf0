SELECT COALESCE(l.invoice_id, b.invoice_id) AS invoice_id,
       l.amount AS ledger_amount,
       b.amount AS bank_amount,
       CASE
           WHEN l.invoice_id IS NULL THEN 'missing_in_ledger'
           WHEN b.invoice_id IS NULL THEN 'missing_in_bank'
           WHEN l.amount IS DISTINCT FROM b.amount THEN 'amount_mismatch'
           ELSE 'matched'
       END AS reconciliation_status
FROM finance.ledger_entries AS l
FULL OUTER JOIN finance.bank_statements AS b
  ON b.invoice_id = l.invoice_id
 AND b.currency = l.currency
CROSS JOIN (SELECT max(closed_at) AS last_close FROM finance.periods) AS p
WHERE COALESCE(l.booked_at, b.settled_at) > p.last_close
ORDER BY reconciliation_status, invoice_id;
