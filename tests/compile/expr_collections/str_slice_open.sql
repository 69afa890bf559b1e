SELECT ROW(v) AS result, v FROM (SELECT substr('hello', (2) + 1) AS v) AS _scalar
