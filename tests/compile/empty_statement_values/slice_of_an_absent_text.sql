SELECT ROW(v) AS result, v FROM (SELECT substr(($1)::text, (0) + 1, GREATEST(0, (1) - (0))) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
