SELECT ROW("_f0") AS result, "_f0" AS "owners" FROM (SELECT ARRAY(SELECT (
    "t1"."__type__",
    "t1"."id"::uuid,
    "t1"."name"::text
) FROM "public"."Order" AS "t0"
JOIN (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1" ON "t0"."owner_id" = "t1"."id") AS "_f0") AS _obj
