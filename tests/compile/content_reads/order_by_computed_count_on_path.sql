SELECT ROW((SELECT count("t2"."id")
FROM "public"."User" AS "t1"
JOIN "public"."Post" AS "t2" ON "t2"."author_id" = "t1"."id"
WHERE ("t1"."id" = "t0"."id"))) AS result
FROM "public"."User" AS "t0"
ORDER BY (SELECT count("t4"."id")
FROM "public"."User" AS "t3"
JOIN "public"."Post" AS "t4" ON "t4"."author_id" = "t3"."id"
WHERE ("t3"."id" = "t0"."id")) ASC NULLS LAST, "t0"."name" ASC
