SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT coalesce(bool_or("_s"."v"), false) FROM unnest(ARRAY(SELECT ("t1"."id" NOT IN (SELECT "t3"."id" FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE ("t2"."id" = "t1"."id"))) FROM "public"."User" AS "t1")) AS "_s"("v"))
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
