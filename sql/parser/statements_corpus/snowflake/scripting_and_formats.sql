-- File formats and an anonymous block.
CREATE OR REPLACE FILE FORMAT ops.csv_pipe TYPE = CSV FIELD_DELIMITER = '|' SKIP_HEADER = 1;

DECLARE
  total INTEGER DEFAULT 0;
BEGIN
  FOR r IN (SELECT amount FROM ops.payments) DO
    total := total + r.amount;
  END FOR;
  IF (total > 100) THEN
    RETURN 'large';
  END IF;
  RETURN 'small';
END;

CREATE TABLE ops.payments (id INT, amount NUMBER(10, 2)) WITH ROW ACCESS POLICY ops.tenant_policy ON (id);
