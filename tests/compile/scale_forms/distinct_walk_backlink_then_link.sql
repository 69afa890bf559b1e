SELECT ROW("t3"."name") AS result
FROM "public"."Publisher" AS "t3"
WHERE EXISTS (SELECT 1 FROM "public"."Book" AS "t1" WHERE "t3"."id" = "t1"."publisher_id" AND EXISTS (SELECT 1 FROM "public"."Book.tags" AS "t2" WHERE "t1"."id" = "t2"."source" AND EXISTS (SELECT 1 FROM "public"."Tag" AS "t0" WHERE "t2"."target" = "t0"."id")))
GROUP BY "t3"."name"
