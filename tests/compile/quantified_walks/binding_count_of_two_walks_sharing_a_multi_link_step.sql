WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT ("t3"."name" > "t3"."email") FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t2"."id" = "t1"."id") AND (("t3"."name" > "t3"."email") IS NOT NULL)))) FROM "u" AS "t1")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
