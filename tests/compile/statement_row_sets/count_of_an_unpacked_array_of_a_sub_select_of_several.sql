SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT unnest(array_remove(ARRAY[unnest(ARRAY(SELECT "t2"."age" FROM "public"."User" AS "t2"
WHERE (("t2"."age" > 26) AND ("t2"."age" IS NOT NULL)))), 10], NULL)))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
