SELECT "_body".result
FROM (VALUES (2::int8), (30::int8)) AS "_for_x"("v")
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t0"."id"::uuid,
        "t0"."name"::text
    ) AS result
    FROM "public"."User" AS "t0"
    WHERE ("t0"."age" = "_for_x"."v")
) AS "_body"
