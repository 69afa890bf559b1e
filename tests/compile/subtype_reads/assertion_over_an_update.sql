WITH
"_nested_dml_0__u0" AS (
UPDATE "public"."User" AS "t0"
SET "age" = 5
WHERE ("t0"."name" = 'dee')
RETURNING "id", "name", "email", "age", "address", "point", "best_friend_id"
),
"_nested_dml_0__u1" AS (
UPDATE "public"."Admin" AS "t0"
SET "age" = 5
WHERE ("t0"."name" = 'dee')
RETURNING "id", "name", "email", "age", "address", "point", "best_friend_id"
),
"_nested_dml_0" AS (
SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__u0"
UNION ALL
SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__u1"
)
SELECT (
    "t2"."__type__",
    "t2"."id"::uuid
) AS result
FROM "_nested_dml_0" AS "t2"
WHERE ("_zorva"."assert_distinct"(ARRAY(SELECT "t1"."id" FROM "_nested_dml_0" AS "t1")) IS NOT NULL)
