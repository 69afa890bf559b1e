SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (30 = ANY(ARRAY(SELECT "t4"."age" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
JOIN "public"."User.friends" AS "t5" ON "t5"."target" = "t2"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."source"
WHERE (("t1"."id" = "t0"."id") AND ("t4"."age" IS NOT NULL)))))
ORDER BY "t0"."name" ASC
