WITH OrgChart (EmployeeID, ManagerID, Title, Lvl, SortPath) AS (
    SELECT e.EmployeeID, e.ManagerID, e.Title, 0, CAST(e.EmployeeID AS varchar(900))
    FROM HumanResources.Employee AS e
    WHERE e.ManagerID IS NULL
    UNION ALL
    SELECT e.EmployeeID, e.ManagerID, e.Title, oc.Lvl + 1,
           CAST(oc.SortPath + '/' + CAST(e.EmployeeID AS varchar(10)) AS varchar(900))
    FROM HumanResources.Employee AS e
    INNER JOIN OrgChart AS oc ON e.ManagerID = oc.EmployeeID
)
SELECT REPLICATE('  ', Lvl) + Title AS IndentedTitle, EmployeeID, Lvl
FROM OrgChart
ORDER BY SortPath
OPTION (MAXRECURSION 100);
