WITH
"us" AS (
    SELECT * FROM "public"."User" AS "t0"
)
SELECT ("t1"."v", 1) AS result FROM (SELECT unnest(ARRAY(SELECT "t2"."id" FROM "us" AS "t2")) AS "v") AS "t1" WHERE ("t1"."v" IS NOT NULL)
