SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t1"."id"::uuid
        )::record
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id),
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t2"."id"::uuid
        )::record
    FROM "public"."User" AS "t2"
    WHERE "t2"."best_friend_id" = "t0".id)
) AS result
FROM "public"."User" AS "t0"
WHERE (('bob' = ANY(ARRAY(SELECT "t4"."name" FROM "public"."User" AS "t3"
JOIN "public"."User.friends" AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE ("t3"."id" = "t0"."id")))) OR ('dee' = ANY(ARRAY(SELECT "t7"."name" FROM "public"."User" AS "t7"
WHERE ("t7"."best_friend_id" = "t0"."id")))))
ORDER BY "t0"."name" ASC
