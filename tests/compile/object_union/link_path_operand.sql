WITH
"_nested_dml_0" AS (
    SELECT "t1".*
    FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
),
"_nested_dml_1" AS (
    SELECT * FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'cy')
)
SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
) AS "t3"
ORDER BY "t3"."name" ASC
