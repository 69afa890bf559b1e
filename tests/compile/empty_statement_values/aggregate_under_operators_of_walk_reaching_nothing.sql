SELECT ROW(v) AS result, v FROM (SELECT (SELECT max((length((SELECT "t2"."title"
FROM "public"."Comment" AS "t1"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."parent_id")))::int8 + 1))
FROM "public"."Comment" AS "t0") AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
