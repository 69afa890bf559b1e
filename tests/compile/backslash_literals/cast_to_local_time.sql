SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."to_local_time"('03:04:05') AS v) AS _scalar
