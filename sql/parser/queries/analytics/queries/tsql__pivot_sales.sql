SELECT pvt.Territory,
       ISNULL(pvt.[2022], 0) AS Sales2022,
       ISNULL(pvt.[2023], 0) AS Sales2023,
       ISNULL(pvt.[2024], 0) AS Sales2024
FROM (
    SELECT t.Name AS Territory, YEAR(h.OrderDate) AS OrderYear, h.SubTotal
    FROM Sales.SalesOrderHeader AS h
    INNER JOIN Sales.SalesTerritory AS t ON t.TerritoryID = h.TerritoryID
) AS src
PIVOT (SUM(SubTotal) FOR OrderYear IN ([2022], [2023], [2024])) AS pvt
ORDER BY pvt.Territory;
