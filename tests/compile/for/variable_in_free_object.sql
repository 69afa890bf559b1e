SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 10)
    ) AS _src
) AS "_for_u"
CROSS JOIN LATERAL (
    SELECT ROW("_f0") AS result, "_f0" AS "b" FROM (SELECT (SELECT (
            'default::User'::text,
            "t1"."id"::uuid,
            "t1"."name"::text
        )
        FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_u"."v")) AS "_f0" OFFSET 0) AS _obj
) AS "_body"
