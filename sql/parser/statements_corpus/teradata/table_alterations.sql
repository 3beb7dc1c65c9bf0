ALTER TABLE retail.orders ADD discount DECIMAL(5,2);

ALTER TABLE retail.orders RENAME amount TO total_amount;

ALTER TABLE retail.orders DROP discount;
