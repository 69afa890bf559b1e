SELECT ROW(v) AS result, v FROM (SELECT (('abc' LIKE 'a%') AND ('abc' NOT ILIKE 'B%')) AS v) AS _scalar
