-- Re-key the fact table after the load pattern changed.
CREATE TABLE fact_sales_new DISTSTYLE KEY DISTKEY (customer_id) SORTKEY (sale_date) AS
SELECT * FROM fact_sales;

ALTER TABLE fact_sales ALTER DISTSTYLE KEY DISTKEY customer_id;
ALTER TABLE fact_sales ALTER COMPOUND SORTKEY (sale_date, store_id);
ALTER TABLE dim_store ALTER DISTSTYLE ALL;
ALTER TABLE dim_date ALTER SORTKEY AUTO;
ALTER TABLE fact_sales ADD COLUMN promo_code VARCHAR(16) DEFAULT 'NONE';
ALTER TABLE fact_sales RENAME TO fact_sales_old;
