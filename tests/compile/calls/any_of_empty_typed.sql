SELECT ROW(v) AS result, v FROM (SELECT FALSE AS v) AS _scalar
