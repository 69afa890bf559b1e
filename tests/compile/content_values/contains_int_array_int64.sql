SELECT ROW(v) AS result, v FROM (SELECT (CASE WHEN (($1)::int8) IS NULL THEN NULL ELSE ((ARRAY[1, 2, 3])::int8[] @> (ARRAY[($1)::int8, ((ARRAY[1, 2, 3])::int8[])[1]])[1:1]) END) AS v) AS _scalar
