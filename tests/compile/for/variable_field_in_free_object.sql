SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ROW("_f0", "_f1") AS result, "_f0" AS "n", "_f1" AS "b" FROM (SELECT (SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")) AS "_f0", (SELECT "t3"."name"
    FROM "public"."User" AS "t2"
    JOIN "public"."User" AS "t3" ON "t2"."best_friend_id" = "t3"."id"
    WHERE ("t2"."id" = "_for_u"."v")) AS "_f1" OFFSET 0) AS _obj
) AS "_body"
