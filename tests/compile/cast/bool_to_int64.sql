SELECT ROW(v) AS result, v FROM (SELECT ((TRUE)::int4)::int8 AS v) AS _scalar
