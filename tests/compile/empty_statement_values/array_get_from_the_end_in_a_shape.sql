SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (coalesce((SELECT coalesce(array_agg("t2"."name"), ('{}'))
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")), ('{}')))[(CASE WHEN ((-1)) < 0 THEN cardinality(coalesce((SELECT coalesce(array_agg("t2"."name"), ('{}'))
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")), ('{}'))) + ((-1)) ELSE ((-1)) END) + 1]
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
