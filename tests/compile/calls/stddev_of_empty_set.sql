SELECT ROW(v) AS result, v FROM (SELECT (SELECT stddev_samp("_s"."v") FROM unnest((array_remove(ARRAY[NULL], NULL))::float8[]) AS "_s"("v")) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
