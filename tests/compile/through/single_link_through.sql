SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text
    )
    FROM "public"."User.mentor" AS "jt"
    INNER JOIN "public"."User" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
