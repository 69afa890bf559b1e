SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) FROM "public"."User" AS "t1"
WHERE ("t1"."age" > "t0"."age")
ORDER BY "t1"."name" ASC)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
