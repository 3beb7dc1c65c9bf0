-- Indexes of the reporting tables.
CREATE UNIQUE CLUSTERED INDEX ix_orders_id ON dbo.orders (order_id);
CREATE NONCLUSTERED INDEX ix_orders_customer ON dbo.orders (customer_id, order_date DESC) INCLUDE (total) WHERE status = 'open';
CREATE CLUSTERED COLUMNSTORE INDEX cci_sales ON dbo.sales_history;
CREATE INDEX ix_orders_partitioned ON dbo.orders (order_date) ON ps_orders_by_month(order_date);
CREATE TABLE dbo.prices (id INT PRIMARY KEY, amount DECIMAL(10, 2))
WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = dbo.prices_history, HISTORY_RETENTION_PERIOD = 6 MONTHS));
