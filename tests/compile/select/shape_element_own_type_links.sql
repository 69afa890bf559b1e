SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t1"."id"::uuid,
            "t1"."name"::text
        )::record
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id),
    (SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
)
FROM "public"."User" AS "t2"
JOIN "public"."User" AS "t3" ON "t2"."best_friend_id" = "t3"."id"
WHERE ("t2"."id" = "t0"."id")),
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t4"."id"::uuid
        )::record
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t4"
    ON "t4".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
