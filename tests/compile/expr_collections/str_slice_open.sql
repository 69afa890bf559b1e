SELECT ROW(v) AS result, v FROM (SELECT substr('hello', (2) + 1) AS v OFFSET 0) AS _scalar
