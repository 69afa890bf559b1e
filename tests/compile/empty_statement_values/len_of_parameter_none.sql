SELECT ROW(v) AS result, v FROM (SELECT length(($1)::text)::int8 AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
