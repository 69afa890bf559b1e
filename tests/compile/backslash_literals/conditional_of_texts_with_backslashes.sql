SELECT ROW(v) AS result, v FROM (SELECT COALESCE(CASE WHEN (length(E'\\')::int8 = 1) THEN E'p\\q' ELSE 'r' END, 'z') AS v) AS _scalar
