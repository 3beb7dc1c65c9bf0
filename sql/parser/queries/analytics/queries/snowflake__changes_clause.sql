SELECT c.order_id,
       c.status,
       c.METADATA$ACTION AS change_action,
       c.METADATA$ISUPDATE AS is_update
FROM sales.public.orders
    CHANGES (INFORMATION => DEFAULT)
    AT (OFFSET => -60 * 60) AS c
WHERE c.METADATA$ACTION = 'INSERT';
