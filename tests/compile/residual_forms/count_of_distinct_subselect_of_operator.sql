SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT DISTINCT ("t0"."active" AND TRUE) FROM "public"."User" AS "t0"
WHERE (("t0"."active" AND TRUE) IS NOT NULL))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
