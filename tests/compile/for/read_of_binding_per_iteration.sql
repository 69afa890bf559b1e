SELECT "_body".result
FROM (VALUES ('ann'::text), ('bob'::text)) AS "_for_x"("v")
CROSS JOIN LATERAL (
    WITH
    "u" AS (
        SELECT * FROM "public"."User" AS "t0"
    WHERE ("t0"."name" = "_for_x"."v")
    )
    SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text,
        ARRAY(SELECT ROW(
                'default::User'::text,
                "t2"."id"::uuid,
                "t2"."name"::text
            )::record
        FROM "public"."User.friends" AS "jt"
        INNER JOIN "public"."User" AS "t2"
        ON "t2".id = "jt".target
        WHERE "jt".source = "t1".id
    ORDER BY "t2"."name" ASC)
    ) AS result
    FROM "u" AS "t1"
) AS "_body"
