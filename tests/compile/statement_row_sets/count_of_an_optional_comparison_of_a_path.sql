SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT ("t0"."age" IS NOT DISTINCT FROM 99) FROM "public"."User" AS "t0"
WHERE (("t0"."age" IS NOT NULL) AND (("t0"."age" IS NOT DISTINCT FROM 99) IS NOT NULL)))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
