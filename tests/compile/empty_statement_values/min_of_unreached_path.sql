SELECT ROW(v) AS result, v FROM (SELECT (SELECT min("t2"."title")
FROM "public"."Comment" AS "t0"
JOIN "public"."Comment" AS "t1" ON "t0"."parent_id" = "t1"."id"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id") AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
