SELECT o.order_id,
       item.sku,
       item.qty,
       pos AS line_no,
       coupon
FROM sales.orders o
LATERAL VIEW posexplode(o.items) items_t AS pos, item
LATERAL VIEW OUTER explode(o.coupons) coupons_t AS coupon
WHERE o.order_date >= date_sub(current_date(), 30);
