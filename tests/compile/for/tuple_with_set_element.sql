SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")), "t5"."v") AS result FROM (SELECT unnest(ARRAY(SELECT "t3"."name" FROM "public"."User" AS "t2"
    JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
    JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
    WHERE ("t2"."id" = "_for_u"."v"))) AS "v") AS "t5" WHERE (((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")) IS NOT NULL) AND ("t5"."v" IS NOT NULL))
) AS "_body"
