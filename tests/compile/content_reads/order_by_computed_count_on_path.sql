SELECT ROW((SELECT count(*)
FROM "public"."Post" AS "t2"
WHERE ("t2"."author_id" = "t0"."id"))) AS result
FROM "public"."User" AS "t0"
ORDER BY (SELECT count(*)
FROM "public"."Post" AS "t4"
WHERE ("t4"."author_id" = "t0"."id")) ASC NULLS LAST, "t0"."name" ASC
