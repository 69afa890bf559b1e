WITH
"a" AS (
    SELECT * FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
    ) AS "t0"
WHERE ("t0"."age" > 25)
)
SELECT (
    "t1"."__type__",
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM (
    SELECT "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "a"
    UNION ALL
    SELECT "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "a"
) AS "t1"
ORDER BY "t1"."name" ASC
