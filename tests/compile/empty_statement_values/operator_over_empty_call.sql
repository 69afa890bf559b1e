SELECT ROW(v) AS result, v FROM (SELECT (length((NULL)::text)::int8 + 1) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
