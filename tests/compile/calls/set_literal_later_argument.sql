SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(v) FROM (SELECT unnest(ARRAY[1, 2])) AS _set(v)) AS v) AS _scalar
