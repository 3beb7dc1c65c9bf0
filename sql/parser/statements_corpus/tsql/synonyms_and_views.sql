-- Cross-database access through synonyms, and the views the reports use.
CREATE SYNONYM dbo.Customers FOR Sales.dbo.Customer;

CREATE OR ALTER VIEW dbo.ActiveCustomers AS
SELECT c.CustomerId, c.Name
FROM dbo.Customers AS c
WHERE c.IsActive = 1;

CREATE VIEW dbo.RecentOrders AS (SELECT TOP 100 OrderId, OrderDate FROM Sales.dbo.Orders ORDER BY OrderDate DESC);

DROP PROCEDURE IF EXISTS dbo.LoadCustomers;
