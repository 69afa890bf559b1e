SELECT ROW("t3"."name") AS result
FROM "public"."Tag" AS "t0"
JOIN "public"."Book.tags" AS "t2" ON "t2"."target" = "t0"."id"
JOIN "public"."Book" AS "t1" ON "t1"."id" = "t2"."source"
JOIN "public"."Publisher" AS "t3" ON "t1"."publisher_id" = "t3"."id"
GROUP BY "t3"."name"
