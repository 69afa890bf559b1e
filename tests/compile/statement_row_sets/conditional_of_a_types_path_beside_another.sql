SELECT ROW(unnest(ARRAY(SELECT ("t4"."v" - "t0"."views") FROM unnest(CASE WHEN EXISTS((SELECT "t2"."id"
FROM "public"."Comment" AS "t1"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id")) THEN ARRAY(SELECT "t3"."age" FROM "public"."User" AS "t3"
WHERE ("t3"."age" IS NOT NULL)) ELSE array_remove(ARRAY["t0"."views"], NULL) END) AS "t4"("v")))) AS result
FROM "public"."Post" AS "t0"
