SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."to_bytes_int64"((-123456789012), 'Big') AS v) AS _scalar
