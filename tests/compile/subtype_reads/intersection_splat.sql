SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t1"."level",
    (SELECT ("t2"."level" * 10)
FROM "public"."Admin" AS "t2"
WHERE ("t2"."id" = "t0"."id"))
) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t0"
LEFT JOIN "public"."Admin" AS "t1" ON ("t1"."id" = "t0"."id")
ORDER BY "t0"."name" ASC
