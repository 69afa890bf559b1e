SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")), (SELECT "t2"."age"
    FROM "public"."User" AS "t2"
    WHERE (("t2"."id" = "_for_u"."v") AND ("t2"."age" IS NOT NULL)))) AS result WHERE (((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")) IS NOT NULL) AND ((SELECT "t2"."age"
    FROM "public"."User" AS "t2"
    WHERE (("t2"."id" = "_for_u"."v") AND ("t2"."age" IS NOT NULL))) IS NOT NULL))
) AS "_body"
