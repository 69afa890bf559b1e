SELECT ROW(v) AS result, v FROM (SELECT log((100.0::float8)) AS v) AS _scalar
