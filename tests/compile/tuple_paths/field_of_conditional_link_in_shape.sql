SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (((ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE ((("t1"."id" = "t0"."id") AND ("t0"."age" > 25)) AND ("t2"."name" IS NOT NULL))) || ARRAY(SELECT "t4"."name" FROM "public"."User" AS "t3"
JOIN "public"."User" AS "t4" ON "t3"."best_friend_id" = "t4"."id"
WHERE ((("t3"."id" = "t0"."best_friend_id") AND (NOT ("t0"."age" > 25))) AND ("t4"."name" IS NOT NULL)))))[1])::text
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
