CREATE TYPE order_status AS ENUM ('pending', 'shipped', 'delivered', 'returned');
CREATE TYPE IF NOT EXISTS billing.address AS (
    street VARCHAR(200),
    city   TEXT,
    zip    CHAR(5)
);
CREATE TYPE floatrange AS RANGE (SUBTYPE = float8, SUBTYPE_DIFF = float8mi);
CREATE TYPE billing.money_box;
CREATE TYPE box3d (INPUT = box3d_in, OUTPUT = box3d_out, INTERNALLENGTH = 48);
