SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN (cardinality(array_remove(ARRAY[3], NULL)) > 0) THEN array_remove(ARRAY[3], NULL) ELSE array_remove(ARRAY[5, 3], NULL) END) AS v) AS _scalar
