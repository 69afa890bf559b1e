SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(sum("_s"."v"), 0) FROM unnest((array_remove(ARRAY[NULL], NULL))::int2[]) AS "_s"("v")) AS v OFFSET 0) AS _scalar
