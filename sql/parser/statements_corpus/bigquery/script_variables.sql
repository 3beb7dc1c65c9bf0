DECLARE start_date, end_date DATE DEFAULT CURRENT_DATE();
DECLARE run_ids ARRAY<INT64>;
DECLARE threshold NUMERIC DEFAULT 100;
SELECT start_date, end_date, threshold;
CREATE OR REPLACE PROCEDURE reporting.refresh_totals(run_date DATE, OUT row_count INT64)
BEGIN
  DECLARE cutoff DATE DEFAULT DATE_SUB(run_date, INTERVAL 7 DAY);
  IF run_date IS NULL THEN
    SET run_date = CURRENT_DATE();
  END IF;
  SET row_count = (SELECT COUNT(*) FROM reporting.orders WHERE order_date >= cutoff);
END;
