SELECT ROW(v) AS result, v FROM (SELECT unnest(array_remove(ARRAY[5, 3], NULL)) AS v) AS _scalar
