SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."to_local_datetime"('2024-01-02T03:04:05') AS v) AS _scalar
