SELECT ROW(v) AS result, v FROM (SELECT array_fill(('x')::text, ARRAY[2::int]) AS v) AS _scalar
