SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t0"
WHERE EXISTS((SELECT 1
FROM (SELECT "source", "target" FROM "public"."User.friends" UNION ALL SELECT "source", "target" FROM "public"."Admin.friends") AS "t1"
WHERE (("t1"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."name" = 'bob')))))))
ORDER BY "t0"."name" ASC
