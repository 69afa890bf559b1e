WITH
"_nested_dml_0__d0" AS (
DELETE FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'zz')
RETURNING "id", "name", "email", "age", "address", "point", "best_friend_id"
),
"_nested_dml_0__d1" AS (
DELETE FROM "public"."Admin" AS "t0"
WHERE ("t0"."name" = 'zz')
RETURNING "id", "name", "email", "age", "address", "point", "best_friend_id"
),
"_nested_dml_0" AS (
SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__d0"
UNION ALL
SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__d1"
)
SELECT (
    "t2"."__type__",
    "t2"."id"::uuid
) AS result
FROM "_nested_dml_0" AS "t2"
WHERE ("_zorva"."assert_exists"(ARRAY(SELECT "t1"."id" FROM "_nested_dml_0" AS "t1")) IS NOT NULL)
