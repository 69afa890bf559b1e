SELECT ROW(v) AS result, v FROM (SELECT ((7)::int8 / (2) - ((7) % (2) < 0)::int4) AS v) AS _scalar
