SELECT ROW(v) AS result, v FROM (SELECT (($1)::timestamp - ($2)::interval) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
