SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY['cy', 'dee']))
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")), (SELECT count("_s"."v") FROM (SELECT unnest(array_remove(ARRAY[CASE WHEN (((SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")) IS NOT NULL) AND ((SELECT "t3"."age"
    FROM "public"."User" AS "t3"
    WHERE (("t3"."id" = "_for_u"."v") AND ("t3"."age" IS NOT NULL))) IS NOT NULL)) THEN ROW((SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")), (SELECT "t3"."age"
    FROM "public"."User" AS "t3"
    WHERE (("t3"."id" = "_for_u"."v") AND ("t3"."age" IS NOT NULL)))) ELSE NULL END], NULL)) AS "v") AS "_s"), (SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[((SELECT "t5"."age"
    FROM "public"."User" AS "t5"
    WHERE (("t5"."id" = "_for_u"."v") AND ("t5"."age" IS NOT NULL))) + 1)], NULL)) AS "_s"("v"))) AS result WHERE ((((SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")) IS NOT NULL) AND ((SELECT count("_s"."v") FROM (SELECT unnest(array_remove(ARRAY[CASE WHEN (((SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")) IS NOT NULL) AND ((SELECT "t3"."age"
    FROM "public"."User" AS "t3"
    WHERE (("t3"."id" = "_for_u"."v") AND ("t3"."age" IS NOT NULL))) IS NOT NULL)) THEN ROW((SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")), (SELECT "t3"."age"
    FROM "public"."User" AS "t3"
    WHERE (("t3"."id" = "_for_u"."v") AND ("t3"."age" IS NOT NULL)))) ELSE NULL END], NULL)) AS "v") AS "_s") IS NOT NULL)) AND ((SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[((SELECT "t5"."age"
    FROM "public"."User" AS "t5"
    WHERE (("t5"."id" = "_for_u"."v") AND ("t5"."age" IS NOT NULL))) + 1)], NULL)) AS "_s"("v")) IS NOT NULL))
) AS "_body"
