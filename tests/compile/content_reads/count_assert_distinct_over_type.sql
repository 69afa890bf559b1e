SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(count("_s"."v"), NULL) FROM unnest("_zorva"."assert_distinct"(ARRAY(SELECT "t0"."email" FROM "public"."User" AS "t0"
WHERE ("t0"."email" IS NOT NULL)))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
