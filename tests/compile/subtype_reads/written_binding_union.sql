WITH
"a" AS (
    INSERT INTO "public"."User" (
    "id",
    "name"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000e9')::uuid,
    'eve'
    )
    RETURNING *
)
SELECT (
    "t1"."__type__",
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "a"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
ORDER BY "t1"."name" ASC
