SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "t1"."name"
FROM "public"."older"(("t0"."age" - 1)) AS "t1")
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
