SELECT ROW(v) AS result, v FROM (SELECT trim(to_json("_zorva"."to_datetime"('2024-01-02T03:04:05+00:00'))::text, '"') AS v) AS _scalar
