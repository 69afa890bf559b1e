SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t1"."level",
    ARRAY(SELECT ROW(
            "t2"."__type__",
            "t2"."id"::uuid,
            "t2"."name"::text
        )::record
    FROM (SELECT "source", "target" FROM "public"."User.friends" UNION ALL SELECT "source", "target" FROM "public"."Admin.friends") AS "jt"
    INNER JOIN (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t2"
    ON "t2".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t0"
LEFT JOIN "public"."Admin" AS "t1" ON ("t1"."id" = "t0"."id")
WHERE ("t0"."id" = ('00000000-0000-0000-0000-0000000000d1')::uuid)
