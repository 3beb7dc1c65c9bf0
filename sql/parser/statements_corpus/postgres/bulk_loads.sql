COPY public.orders (id, customer_id, amount) FROM '/var/lib/load/orders.csv' WITH (FORMAT csv, HEADER true, DELIMITER ',');
COPY public.customers FROM STDIN WITH (FORMAT csv);
COPY (SELECT id, amount FROM public.orders WHERE amount > 100) TO '/tmp/big_orders.csv' WITH (FORMAT csv, HEADER true);
COPY public.audit_log TO STDOUT;
COPY public.legacy FROM '/var/lib/load/legacy.txt' DELIMITER '|' NULL '';
