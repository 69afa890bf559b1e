WITH "__global__default::current_user" AS (SELECT $1::text AS "value")
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."named_me"(jsonb_build_object('default::current_user', ($1::text))) AS "t0"
