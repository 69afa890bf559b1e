SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_or((("_l"."v") = ("_r"."v"))), false) FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) AS "_l"("v"), unnest(ARRAY(SELECT ("t1"."qty" * 10) FROM "public"."Order" AS "t1"
WHERE (("t1"."qty" * 10) IS NOT NULL))) AS "_r"("v")) AS v OFFSET 0) AS _scalar
