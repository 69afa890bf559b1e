SELECT ROW(v) AS result, v FROM (SELECT log(($2)::numeric, ($1)::numeric) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
