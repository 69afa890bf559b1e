SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT "public"."user_names"())
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
