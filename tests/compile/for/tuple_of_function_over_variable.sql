SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")), "t3"."v") AS result FROM (SELECT unnest(ARRAY(SELECT length("t2"."name")::int8 FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v"))) AS "v") AS "t3" WHERE (((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")) IS NOT NULL) AND ("t3"."v" IS NOT NULL))
) AS "_body"
