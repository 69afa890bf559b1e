WITH
"a" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 1)
ORDER BY "t0"."name" ASC
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text,
    ARRAY(SELECT "t2"."name" FROM "a" AS "t2"),
    (SELECT count("t3"."name")
FROM "a" AS "t3")
) AS result
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'cy')
