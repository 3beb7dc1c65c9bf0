DECLARE @run_date DATE = GETDATE(), @batch_size INT = 5000;
DECLARE @name NVARCHAR(100);
DECLARE @pending TABLE (order_id INT PRIMARY KEY, amount DECIMAL(12, 2));
DECLARE order_cursor CURSOR LOCAL FAST_FORWARD FOR
    SELECT order_id, amount FROM dbo.orders WHERE status = 'pending';
SET @name = N'nightly';
