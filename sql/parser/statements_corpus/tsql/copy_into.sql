COPY INTO dbo.sales
FROM 'https://acme.blob.core.windows.net/landing/sales/*.csv'
WITH (
    FILE_TYPE = 'CSV',
    CREDENTIAL = (IDENTITY = 'Managed Identity'),
    FIELDTERMINATOR = ',',
    FIRSTROW = 2
);
