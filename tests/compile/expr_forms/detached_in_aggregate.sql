SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" >= (SELECT max("t1"."age")
FROM "public"."User" AS "t1"
WHERE ("t1"."age" IS NOT NULL)))
