SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT 'default::User'
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")),
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t2"."id"::uuid,
            "t2"."name"::text
        )::record
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t2"
    ON "t2".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
