SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT 'default::User'
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")),
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t3"."id"::uuid,
            "t3"."name"::text
        )::record
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t3"
    ON "t3".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
