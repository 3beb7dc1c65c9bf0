ALTER TABLE main.sales.orders ALTER COLUMN amount SET NOT NULL;

ALTER TABLE main.sales.orders CLUSTER BY (order_date);

ALTER TABLE main.sales.orders ADD CONSTRAINT valid_amount CHECK (amount > 0);

ALTER TABLE main.sales.orders SET OWNER TO `data-eng`;

ALTER TABLE main.sales.orders DROP CONSTRAINT valid_amount;
