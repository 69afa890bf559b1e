SELECT ROW(v) AS result, v FROM (SELECT EXISTS((SELECT "t1"."age"
FROM "public"."Post" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."author_id" = "t1"."id"
WHERE ("t1"."age" IS NOT NULL))) AS v OFFSET 0) AS _scalar
