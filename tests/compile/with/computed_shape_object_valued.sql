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
    WHERE "jt".source = "t0".id AND ("t1"."age" < 18))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
