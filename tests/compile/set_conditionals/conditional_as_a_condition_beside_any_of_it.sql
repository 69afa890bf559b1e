SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN "t0"."active" THEN coalesce((SELECT coalesce(bool_or("t2"."active"), (false))
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")), (false)) ELSE TRUE END
) AS result
FROM "public"."User" AS "t0"
WHERE (SELECT coalesce(bool_or("_unnested"."v"), false) FROM unnest(CASE WHEN "t0"."active" THEN ARRAY(SELECT "t5"."active" FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE ("t4"."id" = "t0"."id")) ELSE array_remove(ARRAY[TRUE], NULL) END) AS "_unnested"("v"))
ORDER BY "t0"."name" ASC
