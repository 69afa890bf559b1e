SELECT ROW(v) AS result, v FROM (SELECT (CASE WHEN ((($1)::int4)::int4 IS NOT NULL) THEN ARRAY[(1)::int4, (($1)::int4)::int4] ELSE NULL END)::int4[] AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
