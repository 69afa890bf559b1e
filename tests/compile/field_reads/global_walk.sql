WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 10)
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS result
FROM "_nested_dml_0" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
