SELECT ROW(v) AS result, v FROM (SELECT length(E'a\\b')::int8 AS v) AS _scalar
