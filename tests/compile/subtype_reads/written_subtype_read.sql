WITH
"_dml__u0" AS (
UPDATE "public"."User" AS "t1"
SET "age" = 41
WHERE ("t1"."name" = 'dee')
RETURNING "id", "name", "email", "age", "address", "point", "best_friend_id"
),
"_dml__u1" AS (
UPDATE "public"."Admin" AS "t1"
SET "age" = 41
WHERE ("t1"."name" = 'dee')
RETURNING "id", "name", "email", "age", "address", "point", "best_friend_id"
),
"_dml" AS (
SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_dml__u0"
UNION ALL
SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_dml__u1"
)
SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t0"."age"::int8
) AS result
FROM "_dml" AS "t0"
