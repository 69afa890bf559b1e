WITH
"_nested_dml_0" AS (
    SELECT * FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
    ) AS "t0"
WHERE ("t0"."age" > 10)
)
SELECT (
    'default::Admin'::text,
    "t2"."id"::uuid,
    "t2"."name"::text,
    "t2"."level"::int8
) AS result
FROM "_nested_dml_0" AS "t1"
JOIN "public"."Admin" AS "t2" ON "t1"."id" = "t2"."id"
