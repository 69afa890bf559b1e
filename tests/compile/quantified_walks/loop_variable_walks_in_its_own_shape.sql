SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text,
        EXISTS((SELECT 1
    FROM "public"."User.friends" AS "t2"
    WHERE (("t2"."source" = "t1"."id") AND EXISTS((SELECT 1
    FROM "public"."User" AS "t3"
    WHERE (("t3"."id" = "t2"."target") AND ("t3"."age" > 60))))))),
        EXISTS((SELECT 1
    FROM "public"."User" AS "t4"
    JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
    JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
    WHERE (("t4"."id" = "t1"."id") AND ("t5"."age" > 60)))),
        (NOT EXISTS((SELECT 1
    FROM "public"."User" AS "t7"
    JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
    JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
    WHERE (("t7"."id" = "t1"."id") AND (NOT ("t8"."age" > 20)))))),
        EXISTS((SELECT 1
    FROM "public"."User" AS "t10"
    JOIN "public"."User.friends" AS "t12" ON "t12"."source" = "t10"."id"
    JOIN "public"."User" AS "t11" ON "t11"."id" = "t12"."target"
    WHERE (("t10"."id" = "t1"."id") AND ("t11"."name" < "t11"."name"))))
    ) AS result
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")
) AS "_body"
