SELECT ROW(unnest(ARRAY(SELECT ("t0"."age" = (SELECT "t2"."age"
FROM "public"."User" AS "t2"
WHERE ("t2"."id" = "t1"."author_id"))) FROM "public"."Post" AS "t1"
WHERE (((SELECT "t2"."age"
FROM "public"."User" AS "t2"
WHERE ("t2"."id" = "t1"."author_id")) IS NOT NULL) AND ("t0"."age" IS NOT NULL))))) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
