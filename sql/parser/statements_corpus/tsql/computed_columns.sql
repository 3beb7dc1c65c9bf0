-- Order facts with derived columns.
CREATE TABLE dbo.order_facts (
  order_id INT NOT NULL PRIMARY KEY,
  net DECIMAL(12, 2) NOT NULL,
  tax DECIMAL(12, 2) NOT NULL,
  gross AS (net + tax) PERSISTED,
  tax_share AS tax / NULLIF(net, 0),
  half_gross AS (net + tax) / 2
);
CREATE TABLE dbo.order_calendar (
  order_id INT NOT NULL PRIMARY KEY,
  order_date DATE NOT NULL,
  order_year AS YEAR(order_date)
);
