SELECT ROW(v) AS result, v FROM (SELECT ((ARRAY[1, 2, 3])::int8[] @> (ARRAY[($1)::int8, ((ARRAY[1, 2, 3])::int8[])[1]])[1:1]) AS v) AS _scalar
