SELECT ROW(v) AS result, v FROM (SELECT (((-2147483647))::int8 - 2) AS v) AS _scalar
