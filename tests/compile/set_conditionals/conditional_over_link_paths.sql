WITH
"_nested_dml_0" AS (
    SELECT "t1".*
    FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
WHERE TRUE
),
"_nested_dml_1" AS (
    SELECT "t3".*
    FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (NOT TRUE)
)
SELECT (
    'default::User'::text,
    "t5"."id"::uuid
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
) AS "t5"
