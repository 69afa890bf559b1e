WITH
"a" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 1)
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text,
    ("t1"."id" = ANY((SELECT "id" FROM "a"))),
    ("t1"."id" <> ALL((SELECT "id" FROM "a")))
) AS result
FROM "public"."User" AS "t1"
ORDER BY "t1"."name" ASC
