SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t5"."name" > "t5"."email") FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t2"."id") AND (("t5"."name" > "t5"."email") IS NOT NULL)))) FROM "public"."User.friends" AS "t3"
JOIN "public"."User" AS "t2" ON "t3"."source" = "t2"."id"
WHERE ("t3"."target" = "t0"."id"))) FROM "public"."User" AS "t0")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
