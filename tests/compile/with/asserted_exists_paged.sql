SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "_a"."v" FROM (SELECT (SELECT (
            'default::User'::text,
            "t1"."id"::uuid,
            "t1"."name"::text
        )
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t1"."name" ASC
LIMIT 1) AS "v") AS "_a"
                     WHERE cardinality("_zorva"."assert_exists"(ARRAY(SELECT ROW(
            'default::User'::text,
            "t2"."id"::uuid,
            "t2"."name"::text
        )::record
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t2"
    ON "t2".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t2"."name" ASC)::text[])) >= 0)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
