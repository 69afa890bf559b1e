SELECT ROW(v) AS result, v FROM (SELECT ((($1)::int8) / (2) - ((($1)::int8) % (2) < 0)::int4) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
