SELECT ROW(v) AS result, v FROM (SELECT substr('hello', (1) + 1, GREATEST(0, (3) - (1))) AS v) AS _scalar
