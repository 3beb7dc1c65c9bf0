SELECT c.CustomerID,
       c.CompanyName,
       recent.OrderID,
       recent.OrderDate,
       recent.TotalDue,
       lastTicket.OpenedAt
FROM Sales.Customers AS c
CROSS APPLY (
    SELECT TOP (3) o.OrderID, o.OrderDate, o.TotalDue
    FROM Sales.Orders AS o
    WHERE o.CustomerID = c.CustomerID
    ORDER BY o.OrderDate DESC
) AS recent
OUTER APPLY (
    SELECT TOP 1 t.OpenedAt
    FROM Support.Tickets AS t WITH (NOLOCK)
    WHERE t.CustomerID = c.CustomerID
    ORDER BY t.OpenedAt DESC
) AS lastTicket
WHERE c.IsActive = 1;
