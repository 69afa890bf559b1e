SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY[1, 2, 3]) AS v) AS _scalar
