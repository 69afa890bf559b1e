SELECT ROW(v) AS result, v FROM (SELECT (ARRAY[10, 20])[(CASE WHEN ((-3)) < 0 THEN cardinality(ARRAY[10, 20]) + ((-3)) ELSE ((-3)) END) + 1] AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
