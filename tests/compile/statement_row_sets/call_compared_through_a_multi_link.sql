SELECT ROW(unnest(ARRAY(SELECT (upper("t2"."name") = 'BOB') FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")))) AS result
FROM "public"."User" AS "t0"
