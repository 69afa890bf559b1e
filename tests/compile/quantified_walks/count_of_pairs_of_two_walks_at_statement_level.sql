SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t2"."views" < "t4"."age") FROM "public"."User" AS "t3"
JOIN "public"."User.friends" AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE (("t3"."id" = "t0"."id") AND (("t2"."views" < "t4"."age") IS NOT NULL)))) FROM "public"."Post" AS "t2"
WHERE ("t2"."author_id" = "t0"."id"))) FROM "public"."User" AS "t0")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
