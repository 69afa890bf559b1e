SELECT ROW(v) AS result, v FROM (SELECT repeat((NULL)::text, (2)::int4) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
