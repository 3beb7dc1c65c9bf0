SELECT p.ProductID,
       p.Name,
       p.ListPrice,
       COUNT(*) OVER () AS TotalRows,
       CONVERT(varchar(10), p.SellStartDate, 120) AS SellStart
FROM Production.Product AS p
WHERE p.ListPrice > 0
  AND p.Name LIKE N'%Bike%'
ORDER BY p.ListPrice DESC, p.ProductID
OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY;
