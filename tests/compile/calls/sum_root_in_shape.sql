SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    coalesce((SELECT coalesce(sum("t1"."age")::int8, (0))
FROM "public"."User" AS "t1"
WHERE ("t1"."age" IS NOT NULL)), (0))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
