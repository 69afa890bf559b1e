SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 10)
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text,
        (SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")),
        (SELECT "t3"."name"
    FROM "public"."User" AS "t3"
    WHERE ("t3"."id" = "_for_u"."v")),
        (SELECT "t4"."id"
    FROM "public"."User" AS "t4"
    WHERE ("t4"."id" = "_for_u"."v"))
    ) AS result
    FROM "public"."User" AS "t1"
    WHERE ("t1"."name" = 'bob')
) AS "_body"
