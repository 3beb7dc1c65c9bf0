-- Session setup of the nightly load.
ALTER SESSION SET QUERY_TAG = 'nightly load', TIMEZONE = 'UTC';
ALTER SESSION SET AUTOCOMMIT = FALSE;
UPDATE staging.orders SET loaded_at = current_timestamp() WHERE loaded_at IS NULL;
DELETE FROM staging.orders USING staging.rejects WHERE orders.id = rejects.id;
ALTER SESSION UNSET QUERY_TAG;
