SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t1"
WHERE ("t1"."source" = "t0"."id")) _agg),
    coalesce((SELECT coalesce(sum("t3"."age")::int8, (0))
FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t2"."id" = "t0"."id") AND ("t3"."age" IS NOT NULL))), (0)),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t5"
JOIN "public"."User.friends" AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE (("t5"."id" = "t0"."id") AND (NOT ("t6"."name" = 'bob'))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
