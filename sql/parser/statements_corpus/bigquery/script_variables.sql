DECLARE start_date, end_date DATE DEFAULT CURRENT_DATE();
DECLARE run_ids ARRAY<INT64>;
DECLARE threshold NUMERIC DEFAULT 100;
SELECT start_date, end_date, threshold;
