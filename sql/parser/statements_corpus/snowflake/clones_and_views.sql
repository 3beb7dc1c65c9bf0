-- Zero-copy clones for a release check, secure views for the sharing
-- account, and the cleanup of the objects the old pipeline left.
CREATE DATABASE analytics_release_check CLONE analytics AT (OFFSET => -3600);
CREATE SCHEMA IF NOT EXISTS analytics_release_check.audit CLONE analytics.audit BEFORE (STATEMENT => '8e5d0ca9-005e-44e6-b858-a8f5b37c5726');

CREATE OR REPLACE SECURE VIEW analytics.shared.orders_v COPY GRANTS
  COMMENT = 'orders visible to the partner account'
AS
SELECT order_id, order_date, amount
FROM analytics.core.orders
WHERE partner_id = CURRENT_ACCOUNT();

CREATE OR REPLACE SEQUENCE analytics.core.event_seq START = 1 INCREMENT = 1 ORDER;

DROP WAREHOUSE IF EXISTS legacy_loader_wh;
DROP STAGE IF EXISTS analytics.raw.old_stage;
DROP FILE FORMAT IF EXISTS analytics.raw.csv_pipe;

CREATE OR REPLACE SECURE VIEW analytics.core.v_orders COPY GRANTS
  WITH ROW ACCESS POLICY governance.policies.region_rap ON (region)
  WITH TAG (governance.tags.tier = 'gold')
  CHANGE_TRACKING = TRUE
  COMMENT = 'orders by region'
AS SELECT id, region FROM analytics.core.orders;
