SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    (SELECT (
            'default::User'::text,
            "t1"."id"::uuid
        )
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t1"."name" ASC
LIMIT 1)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
