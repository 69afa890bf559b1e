SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = (SELECT "t1"."name"
FROM "public"."older"(29) AS "t1"))
