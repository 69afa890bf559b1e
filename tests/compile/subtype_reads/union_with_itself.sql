SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM (
    SELECT "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
)
    UNION ALL
    SELECT "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
)
) AS "t0"
ORDER BY "t0"."name" ASC
