SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT unnest("_zorva"."assert_distinct"(ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
    JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
    JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
    WHERE ("t1"."id" = "_for_u"."v")))) AS v OFFSET 0) AS _scalar
) AS "_body"
