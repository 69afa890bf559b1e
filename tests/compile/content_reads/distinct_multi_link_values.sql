SELECT ROW("t1"."name") AS result
FROM "public"."User" AS "t1"
WHERE EXISTS (SELECT 1 FROM "public"."User.friends" AS "t2" WHERE "t1"."id" = "t2"."target")
GROUP BY "t1"."name"
