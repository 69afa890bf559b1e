SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ROW("_f0", "_f1") AS result, "_f0" AS "n", "_f1" AS "t" FROM (SELECT (SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")) AS "_f0", CASE WHEN (((SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")) IS NOT NULL) AND ((SELECT "t3"."age"
    FROM "public"."User" AS "t3"
    WHERE (("t3"."id" = "_for_u"."v") AND ("t3"."age" IS NOT NULL))) IS NOT NULL)) THEN ROW((SELECT "t2"."name"
    FROM "public"."User" AS "t2"
    WHERE ("t2"."id" = "_for_u"."v")), (SELECT "t3"."age"
    FROM "public"."User" AS "t3"
    WHERE (("t3"."id" = "_for_u"."v") AND ("t3"."age" IS NOT NULL)))) ELSE NULL END AS "_f1" OFFSET 0) AS _obj
) AS "_body"
