SELECT ROW(v) AS result, v FROM (SELECT (($1)::int8 IS DISTINCT FROM 1) AS v) AS _scalar
