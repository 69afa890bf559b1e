SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
    ) AS _src
) AS "_for_v"
CROSS JOIN LATERAL (
    SELECT ROW("_f0", "_f1", "_f2") AS result, "_f0" AS "name", "_f1" AS "friends", "_f2" AS "best" FROM (SELECT (SELECT "t1"."name"
    FROM "public"."User" AS "t1"
    WHERE ("t1"."id" = "_for_v"."v")) AS "_f0", ARRAY(SELECT (
        'default::User'::text,
        "t3"."id"::uuid,
        "t3"."name"::text
    ) FROM "public"."User" AS "t2"
    JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
    JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
    WHERE ("t2"."id" = "_for_v"."v")) AS "_f1", (SELECT (
        'default::User'::text,
        "t6"."id"::uuid,
        "t6"."name"::text
    )
    FROM "public"."User" AS "t5"
    JOIN "public"."User" AS "t6" ON "t5"."best_friend_id" = "t6"."id"
    WHERE ("t5"."id" = "_for_v"."v")) AS "_f2" OFFSET 0) AS _obj
) AS "_body"
