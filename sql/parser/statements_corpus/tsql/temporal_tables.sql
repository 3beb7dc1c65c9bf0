-- A system-versioned table with its period columns, inline indexes and
-- named constraints.
CREATE TABLE dbo.Employee (
  EmployeeID INT NOT NULL PRIMARY KEY,
  ManagerID INT NULL REFERENCES dbo.Employee (EmployeeID),
  Name NVARCHAR(100) NOT NULL,
  ValidFrom DATETIME2 GENERATED ALWAYS AS ROW START NOT NULL,
  ValidTo DATETIME2 GENERATED ALWAYS AS ROW END NOT NULL,
  PERIOD FOR SYSTEM_TIME (ValidFrom, ValidTo),
  INDEX ix_employee_name (Name),
  CONSTRAINT ck_employee_name CHECK (LEN(Name) > 0)
);
ALTER TABLE dbo.Employee ALTER COLUMN Name NVARCHAR(200) NOT NULL;
