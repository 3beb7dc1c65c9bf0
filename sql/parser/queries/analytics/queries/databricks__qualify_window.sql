SELECT device_id,
       reading_ts,
       temperature,
       avg(temperature) OVER (PARTITION BY device_id ORDER BY reading_ts ROWS BETWEEN 11 PRECEDING AND CURRENT ROW) AS rolling_avg
FROM iot.silver.readings
WHERE reading_date = current_date()
QUALIFY temperature > 1.5 * rolling_avg;
