SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User.friends" AS "t2"
WHERE (("t2"."target" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t2"."source") AND (SELECT coalesce(bool_or(("_unnested"."v" > (2.5::float8))), false) FROM unnest(ARRAY(SELECT "t4"."score" FROM "public"."User" AS "t3"
JOIN "public"."User.friends" AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE (("t3"."id" = "t1"."id") AND ("t4"."score" IS NOT NULL)))) AS "_unnested"("v"))))))))
ORDER BY "t0"."name" ASC
