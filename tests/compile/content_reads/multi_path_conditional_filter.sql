SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (SELECT coalesce(bool_or("_unnested"."v"), false) FROM unnest(CASE WHEN "t0"."active" THEN ARRAY(SELECT "t2"."active" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")) ELSE array_remove(ARRAY[FALSE], NULL) END) AS "_unnested"("v"))
ORDER BY "t0"."name" ASC
