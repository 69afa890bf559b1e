SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."to_datetime"('2024-01-02 03:04 +02', 'YYYY-MM-DD HH24:MI TZH') AS v) AS _scalar
