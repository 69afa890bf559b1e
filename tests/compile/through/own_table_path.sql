SELECT ROW("t1"."name") AS result
FROM "public"."User" AS "t0"
JOIN "public"."Tagging" AS "t2" ON "t2"."person_id" = "t0"."id"
JOIN "public"."Tag" AS "t1" ON "t1"."id" = "t2"."tag_id"
ORDER BY "t1"."name" ASC
