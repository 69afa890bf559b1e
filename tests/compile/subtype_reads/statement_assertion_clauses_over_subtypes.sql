SELECT (
    "t1"."__type__",
    "t1"."id"::uuid
) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
WHERE (("t1"."id" = ANY("_zorva"."assert_distinct"(ARRAY(SELECT "id" FROM (
    SELECT * FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
    ) AS "t0"
WHERE ("t0"."age" > 25)
) AS "_rows"), 'twice'))) AND ("t1"."name" <> 'ann'))
ORDER BY "t1"."name" DESC
LIMIT 2
