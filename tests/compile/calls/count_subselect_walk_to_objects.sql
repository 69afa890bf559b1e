SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("t1"."id")
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE ("t0"."name" = 'ann')) AS v OFFSET 0) AS _scalar
