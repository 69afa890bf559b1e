SELECT ROW(v) AS result, v FROM (SELECT (ARRAY[10, 20, 30])[(CASE WHEN ((-1)) < 0 THEN cardinality(ARRAY[10, 20, 30]) + ((-1)) ELSE ((-1)) END) + 1] AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
