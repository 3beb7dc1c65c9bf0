SELECT campaign_id, metric, value
FROM marketing.gold.campaign_daily
UNPIVOT EXCLUDE NULLS (value FOR metric IN (impressions AS imp, clicks AS clk, spend))
WHERE campaign_id IS NOT NULL;
