SELECT d.DepartmentName,
       STRING_AGG(e.LastName, ', ') WITHIN GROUP (ORDER BY e.LastName ASC) AS Staff,
       COUNT(DISTINCT e.JobTitle) AS Titles,
       AVG(TRY_CAST(e.Salary AS decimal(12, 2))) AS AvgSalary,
       DATEDIFF(day, MIN(e.HireDate), GETDATE()) AS DaysSinceFirstHire,
       IIF(SUM(CASE WHEN e.IsRemote = 1 THEN 1 ELSE 0 END) > 0, 'yes', 'no') AS HasRemote
FROM dbo.Departments AS d
LEFT JOIN dbo.Employees AS e ON e.DepartmentID = d.DepartmentID
WHERE e.HireDate >= DATEADD(year, -5, CAST(GETDATE() AS date))
GROUP BY d.DepartmentName
HAVING COUNT(*) > 2;
