SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ("t8"."v" || "t9"."v") FROM unnest(ARRAY(SELECT "t2"."name" FROM "public"."User.friends" AS "t3"
JOIN "public"."User" AS "t2" ON "t3"."source" = "t2"."id"
WHERE ("t3"."target" = "t0"."id"))) AS "t8"("v") CROSS JOIN unnest(ARRAY(SELECT "t7"."email" FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
JOIN "public"."User" AS "t7" ON "t7"."best_friend_id" = "t5"."id"
WHERE (("t4"."id" = "t0"."id") AND ("t7"."email" IS NOT NULL)))) AS "t9"("v"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
