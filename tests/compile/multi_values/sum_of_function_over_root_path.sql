SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT length("t2"."name")::int8 FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id"))) FROM "public"."User" AS "t0")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
