SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t2"."id"::uuid,
        "t2"."name"::text
    ) AS result
    FROM "public"."User" AS "t1"
    JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
    WHERE ("t1"."id" = "_for_u"."v")
) AS "_body"
