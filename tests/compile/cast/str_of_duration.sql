SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."duration_in"('1 hour')::text AS v) AS _scalar
