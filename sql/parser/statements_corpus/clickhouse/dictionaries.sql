-- Lookup dictionaries loaded from a table, a file and a database.
CREATE DICTIONARY IF NOT EXISTS dicts.countries
(
    code String,
    name String
)
PRIMARY KEY code
SOURCE(CLICKHOUSE(HOST 'localhost' PORT 9000 USER 'default' TABLE 'countries' DB 'ref'))
LAYOUT(COMPLEX_KEY_HASHED())
LIFETIME(MIN 300 MAX 600);

CREATE DICTIONARY dicts.rates
(
    id UInt64,
    rate Float64
)
PRIMARY KEY id
SOURCE(FILE(PATH './rates.csv' FORMAT 'CSVWithNames' STRUCTURE (id UInt64, rate Float64)))
LAYOUT(FLAT)
LIFETIME(3600);

CREATE DICTIONARY dicts.prices
(
    id UInt64,
    start Date,
    stop Date,
    price Float64
)
PRIMARY KEY id
SOURCE(MYSQL(HOST 'db', PORT 3306, USER 'reader', PASSWORD '', DB 'shop', TABLE 'prices'))
LAYOUT(RANGE_HASHED())
RANGE(MIN start MAX stop)
LIFETIME(MIN 0 MAX 1000);
