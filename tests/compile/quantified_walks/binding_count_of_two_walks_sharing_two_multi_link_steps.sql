WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t6"."name" > "t6"."email") FROM "public"."User" AS "t5"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t5"."id" = "t3"."id") AND (("t6"."name" > "t6"."email") IS NOT NULL)))) FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ("t2"."id" = "t1"."id"))) FROM "u" AS "t1")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
