SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (SELECT coalesce(bool_or("_unnested"."v"), false) FROM unnest(ARRAY(SELECT (CASE WHEN ("t4"."v") IS NULL THEN NULL ELSE ((ARRAY[25, 30])::int8[] @> (ARRAY["t4"."v", ((ARRAY[25, 30])::int8[])[1]])[1:1]) END) FROM unnest(CASE WHEN "t0"."active" THEN ARRAY(SELECT "t2"."age" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL))) ELSE array_remove(ARRAY[19], NULL) END) AS "t4"("v"))) AS "_unnested"("v"))
ORDER BY "t0"."name" ASC
