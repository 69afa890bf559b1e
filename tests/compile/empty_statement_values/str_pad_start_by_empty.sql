SELECT ROW(v) AS result, v FROM (SELECT lpad('a', ((NULL)::int8)::int4, '*') AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
