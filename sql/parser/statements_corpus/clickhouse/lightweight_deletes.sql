-- Lightweight deletes of the hits table.
DELETE FROM hits WHERE event_date < '2023-01-01';
DELETE FROM hits ON CLUSTER main WHERE user_id = 42;
DELETE FROM hits IN PARTITION 202401 WHERE url LIKE '%test%';
DELETE FROM hits WHERE user_id = 7 SETTINGS mutations_sync = 2;
