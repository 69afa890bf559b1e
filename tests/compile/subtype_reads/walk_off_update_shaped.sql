WITH
"_nested_dml_0__u0" AS (
UPDATE "public"."User" AS "t0"
SET "age" = 5
WHERE ("t0"."name" = 'bob')
RETURNING "id", "name", "email", "age", "address", "point", "best_friend_id"
),
"_nested_dml_0__u1" AS (
UPDATE "public"."Admin" AS "t0"
SET "age" = 5
WHERE ("t0"."name" = 'bob')
RETURNING "id", "name", "email", "age", "address", "point", "best_friend_id"
),
"_nested_dml_0" AS (
SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__u0"
UNION ALL
SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__u1"
)
SELECT (
    'default::Order'::text,
    "t2"."id"::uuid,
    "t2"."qty"::int8
) AS result
FROM "_nested_dml_0" AS "t1"
JOIN "public"."Order" AS "t2" ON "t2"."owner_id" = "t1"."id"
