SELECT ROW(v) AS result, v FROM (SELECT ((SELECT coalesce(var_pop("_s"."v"), NULL) FROM unnest(ARRAY[1, 2, 4]::int8[]) AS "_s"("v")))::float8 AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
