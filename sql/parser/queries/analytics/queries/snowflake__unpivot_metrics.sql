SELECT report_date, channel, metric_name, metric_value
FROM marketing.daily_channel_kpis
    UNPIVOT INCLUDE NULLS (metric_value FOR metric_name IN (impressions, clicks, conversions, spend))
WHERE report_date >= DATE_TRUNC('month', CURRENT_DATE())
ORDER BY report_date, channel, metric_name;
