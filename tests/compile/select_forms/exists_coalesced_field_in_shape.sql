SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (coalesce(cardinality(ARRAY(SELECT "t6"."v" FROM unnest((ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."name" IS NOT NULL))) || ARRAY(SELECT "t5"."name" FROM "public"."User" AS "t4"
JOIN "public"."User" AS "t5" ON "t4"."best_friend_id" = "t5"."id"
WHERE ((("t4"."id" = "t0"."id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id"))))) AND ("t5"."name" IS NOT NULL))))) AS "t6"("v"))), 0) > 0)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
