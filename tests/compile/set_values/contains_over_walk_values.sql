SELECT ROW(unnest(ARRAY(SELECT (strpos(lower("t3"."title"), 'e') != 0) FROM "public"."Comment" AS "t1"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id"
JOIN "public"."Comment" AS "t3" ON "t3"."parent_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")))) AS result
FROM "public"."Comment" AS "t0"
