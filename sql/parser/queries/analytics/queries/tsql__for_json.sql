SELECT TOP 100
       o.OrderID AS [order.id],
       o.OrderDate AS [order.date],
       c.CompanyName AS [customer.name],
       JSON_VALUE(o.Metadata, '$.channel') AS [order.channel]
FROM Sales.Orders AS o
JOIN Sales.Customers AS c ON c.CustomerID = o.CustomerID
WHERE o.OrderDate >= '20240101'
ORDER BY o.OrderDate DESC
FOR JSON PATH, ROOT('orders');
