SELECT ROW(("t0"."__type__" = 'default::Admin')) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t0"
ORDER BY "t0"."name" ASC
