SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")), ROW((SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")), "t4"."v")) AS result FROM (SELECT unnest(ARRAY(SELECT length("t3"."name")::int8 FROM "public"."User" AS "t3"
    WHERE ("t3"."id" = "_for_u"."v"))) AS "v") AS "t4" WHERE ((((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")) IS NOT NULL) AND ((SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")) IS NOT NULL)) AND ("t4"."v" IS NOT NULL))
) AS "_body"
