SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."json_get"('{"a": 1}'::jsonb, 'b') AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
