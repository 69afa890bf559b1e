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
        "t2"."id"::uuid,
        "t2"."name"::text
    ) AS result
    FROM "public"."User" AS "t1"
    JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
    JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
    WHERE ("t1"."id" = "_for_u"."v")
    ORDER BY "t2"."name" ASC
) AS "_body"
