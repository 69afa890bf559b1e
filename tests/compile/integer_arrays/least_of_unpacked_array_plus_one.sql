SELECT ROW(v) AS result, v FROM (SELECT ((SELECT coalesce(min("_s"."v"), NULL) FROM unnest(ARRAY[2147483647]::int8[]) AS "_s"("v")) + 1) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
