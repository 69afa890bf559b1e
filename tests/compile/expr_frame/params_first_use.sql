SELECT ROW(v) AS result, v FROM (SELECT (($1 || $2) || $1) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
