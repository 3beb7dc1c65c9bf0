SELECT s.sensor_id,
       list_transform(s.readings, x -> round(x * 1.8 + 32, 1)) AS readings_f,
       list_filter(s.readings, x -> x > 40) AS alarms,
       list_reduce(s.readings, (a, b) -> greatest(a, b)) AS peak,
       len(s.readings) AS n,
       s.readings[1] AS first_reading,
       s.readings[-1] AS last_reading,
       s.readings[2:4] AS early_window,
       {'id': s.sensor_id, 'site': s.site} AS sensor_struct
FROM read_parquet('data/sensors/*.parquet') AS s
WHERE list_contains(s.tags, 'outdoor');
