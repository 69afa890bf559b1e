WITH
"us" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'zz')
)
SELECT ((SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text
    )
    FROM "us" AS "t1"
WHERE ("t1"."id" = "t2"."v")), 1) AS result FROM (SELECT unnest(ARRAY(SELECT "t1"."id" FROM "us" AS "t1")) AS "v") AS "t2"
