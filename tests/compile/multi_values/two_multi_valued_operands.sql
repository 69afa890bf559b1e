SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ("t7"."v" * "t8"."v") FROM unnest(ARRAY(SELECT "t2"."age" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL)))) AS "t7"("v") CROSS JOIN unnest(ARRAY(SELECT "t5"."age" FROM "public"."User.friends" AS "t6"
JOIN "public"."User" AS "t5" ON "t6"."source" = "t5"."id"
WHERE (("t6"."target" = "t0"."id") AND ("t5"."age" IS NOT NULL)))) AS "t8"("v"))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
