SELECT (
    "t1"."__type__",
    "t1"."id"::uuid
) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
WHERE ("t1"."id" = ANY("_zorva"."assert_exists"(ARRAY(SELECT "id" FROM (
    SELECT * FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
    ) AS "t0"
WHERE ("t0"."name" = 'dee')
) AS "_rows"))))
