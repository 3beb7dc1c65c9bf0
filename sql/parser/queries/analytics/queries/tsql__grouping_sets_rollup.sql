SELECT CASE WHEN GROUPING(r.RegionName) = 1 THEN N'All' ELSE r.RegionName END AS Region,
       CASE WHEN GROUPING(DATEPART(quarter, s.SaleDate)) = 1 THEN NULL ELSE DATEPART(quarter, s.SaleDate) END AS Qtr,
       SUM(s.Amount) AS Revenue,
       GROUPING_ID(r.RegionName, DATEPART(quarter, s.SaleDate)) AS GroupingLevel
FROM dbo.Sales AS s
JOIN dbo.Regions AS r ON r.RegionID = s.RegionID
WHERE s.SaleDate >= '2024-01-01'
GROUP BY ROLLUP (r.RegionName, DATEPART(quarter, s.SaleDate));
