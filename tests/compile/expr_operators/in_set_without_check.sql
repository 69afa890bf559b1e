SELECT ROW(v) AS result, v FROM (SELECT ('1' = ANY(ARRAY[1, 2])) AS v) AS _scalar
