-- Archiving with OUTPUT and statistics upkeep.
UPDATE TOP (100) dbo.orders SET status = 'archived' OUTPUT inserted.id, deleted.status WHERE status = 'closed';
UPDATE o SET o.total = s.amount FROM dbo.orders AS o INNER JOIN dbo.sums AS s ON s.order_id = o.id;
DELETE FROM dbo.audit OUTPUT deleted.id INTO dbo.audit_archive WHERE logged_at < '2020-01-01';
DELETE a FROM dbo.audit AS a INNER JOIN dbo.users AS u ON u.id = a.user_id WHERE u.removed = 1;
UPDATE STATISTICS dbo.orders WITH FULLSCAN;
DELETE TOP (500) FROM dbo.audit WHERE logged_at < '2019-01-01';
UPDATE o SET [o].[archived_at] = GETDATE(), o.status = N'archived' FROM dbo.orders AS o WHERE o.closed_at < '2020-01-01';
