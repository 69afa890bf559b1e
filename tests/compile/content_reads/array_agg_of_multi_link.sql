SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    coalesce(array_length(coalesce((SELECT coalesce(array_agg("t2"."id"), ('{}'))
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")), ('{}')), 1), cardinality(coalesce((SELECT coalesce(array_agg("t2"."id"), ('{}'))
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")), ('{}'))))::int8,
    coalesce((SELECT coalesce(array_agg("t5"."id"), ('{}'))
FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE ("t4"."id" = "t0"."id")), ('{}'))
) AS result
FROM "public"."User" AS "t0"
WHERE ((SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t7"
WHERE ("t7"."source" = "t0"."id")) _agg) < 2)
ORDER BY "t0"."name" ASC
