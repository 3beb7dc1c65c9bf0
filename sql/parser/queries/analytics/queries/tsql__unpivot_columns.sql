SELECT u.StoreID, u.Quarter, u.Revenue
FROM dbo.StoreQuarterlyRevenue AS s
UNPIVOT (Revenue FOR Quarter IN (Q1, Q2, Q3, Q4)) AS u
WHERE u.Revenue > 0;
