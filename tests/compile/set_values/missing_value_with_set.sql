SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ("t2"."age" + "t0"."age") FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."target" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."source"
WHERE ((("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL)) AND ("t0"."age" IS NOT NULL)))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
