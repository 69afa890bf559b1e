SELECT ROW(v) AS result, v FROM (SELECT _zorva.array_subscript(CASE WHEN (($1)::int8 IS NOT NULL) THEN ARRAY[1, ($1)::int8] ELSE NULL END, (0)::bigint) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
