SELECT ROW(v) AS result, v FROM (SELECT (CASE WHEN (('x')::text) IS NULL OR (2) IS NULL THEN NULL ELSE array_fill(('x')::text, ARRAY[2::int]) END) AS v) AS _scalar
