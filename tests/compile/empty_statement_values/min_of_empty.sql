SELECT ROW(v) AS result, v FROM (SELECT (SELECT min("_s"."v") FROM unnest(array_remove(ARRAY[(NULL)::text], NULL)) AS "_s"("v")) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
