SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT (
        "t1"."__type__",
        "t1"."id"::uuid,
        "t1"."name"::text
    )
    FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
    WHERE "t0"."best_friend_id" = "t1"."id" AND EXISTS (SELECT 1 OFFSET (1)))
) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t0"
ORDER BY "t0"."name" ASC
