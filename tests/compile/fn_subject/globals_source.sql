WITH "__global__default::current_user" AS (SELECT $1::text AS "value")
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) FROM "public"."named_me"(jsonb_build_object('default::current_user', ($1::text))) AS "t1")
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
