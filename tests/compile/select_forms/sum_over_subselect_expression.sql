SELECT ROW(v) AS result, v FROM (SELECT ((SELECT coalesce(sum("_s"."v"), 0) FROM unnest(ARRAY(SELECT ("t0"."qty" * 10) FROM "public"."Order" AS "t0"
WHERE (("t0"."qty" > 1) AND (("t0"."qty" * 10) IS NOT NULL)))) AS "_s"("v")))::int8 AS v OFFSET 0) AS _scalar
