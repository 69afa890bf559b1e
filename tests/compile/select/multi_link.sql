SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT COALESCE(
        array_agg(ROW(
            "__lim"."c0",
            "__lim"."c1",
            "__lim"."c2"
        )::record ORDER BY "__lim"."s0" DESC),
        ARRAY[]::record[]
    )
    FROM (SELECT 'default::User'::text AS "c0",
        "t1"."id"::uuid AS "c1",
        "t1"."name"::text AS "c2",
        "t1"."name" AS "s0"
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t1"."name" DESC
LIMIT 1) AS "__lim")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
