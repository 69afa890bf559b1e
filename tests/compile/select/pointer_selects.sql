SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT (
            'default::Post'::text,
            "t1"."id"::uuid,
            "t1"."title"::text
        )
    FROM "public"."Post" AS "t1"
    WHERE "t1"."author_id" = "t0".id
ORDER BY "t1"."title" DESC
LIMIT 1),
    (SELECT (
            'default::User'::text,
            "t2"."id"::uuid,
            "t2"."name"::text
        )
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t2"
    ON "t2".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t2"."name" ASC
LIMIT 1)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
