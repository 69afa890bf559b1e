SELECT ROW(v) AS result, v FROM (SELECT (strpos('abc', (NULL)::text) - 1)::int8 AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
