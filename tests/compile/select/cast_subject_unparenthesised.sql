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
    WHERE "jt".source = "t0".id
ORDER BY "t1"."name" ASC)
) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."id" = $1) AND ("t0"."age" > $2))
